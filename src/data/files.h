#pragma once
// The file objects of the program: one FileAccess and one FileRelations per data file and
// per comma-separated file, reached through their global references, and the record buffers.
//
//     DatesRelations->open();               // in a procedure's set-up
//     auto& slot = dates_record();          // this thread's slot buffer
//     DatesAccess->attempt_get(DAT_OPENDATES);
//     DatesRelations->close();              // in its teardown
//
// The references are set by datafilesinit and cleared when their objects are shut down by
// datafileskill.

#include "data/records.h"
#include "platform/classlib/error_reporter.h"
#include "platform/classlib/file_access.h"
#include "platform/classlib/file_relations.h"

namespace halvorin::data {

using platform::classlib::FileAccess;
using platform::classlib::FileRelations;

extern FileAccess* DatesAccess;
extern FileRelations* DatesRelations;
extern FileAccess* SetupsAccess;
extern FileRelations* SetupsRelations;
extern FileAccess* PeopleAccess;
extern FileRelations* PeopleRelations;
extern FileAccess* ResourcesAccess;
extern FileRelations* ResourcesRelations;
extern FileAccess* ReasonsAccess;
extern FileRelations* ReasonsRelations;
extern FileAccess* OperatorsAccess;
extern FileRelations* OperatorsRelations;
extern FileAccess* HolidayAccess;
extern FileRelations* HolidayRelations;
extern FileAccess* AppointmentsExportAccess;
extern FileRelations* AppointmentsExportRelations;
extern FileAccess* PeopleImportAccess;
extern FileRelations* PeopleImportRelations;

// Sets up every file object with `errors` as their reporter, in the order Setups, Holiday,
// People, AppointmentsExport, Resources, Dates, PeopleImport, Operators, Reasons, and adds the
// relation of setups and slots. The operators file gets the installation's
// `OperatorsFilePassword`.
void datafilesinit(platform::classlib::ErrorReporter& errors);
// Shuts every relations object down, in the same order (not reversed).
void datafileskill();

// Closes every file for every thread (the program's end).
void close_all_files();

// The data files themselves, for the file statements used directly (posting, delete-all,
// rebuild, import, export). They live for the whole process.
platform::db::File& dates_file();
platform::db::File& setups_file();
platform::db::File& people_file();
platform::db::File& resources_file();
platform::db::File& reasons_file();
platform::db::File& operators_file();
platform::db::File& holiday_file();
platform::db::File& appointments_export_file();
platform::db::File& people_import_file();

// Record buffers: the calling thread's own, except People, which all threads share. A new
// thread's buffers start blank.
Dates& dates_record();
Setups& setups_record();
People& people_record();
Resources& resources_record();
Reasons& reasons_record();
Operators& operators_record();
Holiday& holiday_record();
AppointmentsExport& appointments_export_record();
PeopleImport& people_import_record();

} // namespace halvorin::data
