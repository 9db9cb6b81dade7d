/*
 * Builds the objects behind nine data files and publishes them through the global pointers by
 * which the rest of the program reaches them. A file object is made from its definition on first
 * use, while the access and relations objects live together in one Objects instance. datafilesinit
 * walks the table from pairs() to join each access object to its file and each relations object to
 * its access object, then links setups to slots; datafileskill walks the same table to undo it.
 * The pointers are null before the first call and after the second, so procedures may use them
 * only in between.
 */
#include "data/files.h"

#include "data/installation.h"
#include "platform/expr/binding.h"

#include <array>
#include <string>

namespace halvorin::data {

using platform::classlib::ErrorReporter;
using platform::classlib::RelationAction;
namespace db = platform::db;
namespace expr = platform::expr;

FileAccess* DatesAccess = nullptr;
FileRelations* DatesRelations = nullptr;
FileAccess* SetupsAccess = nullptr;
FileRelations* SetupsRelations = nullptr;
FileAccess* PeopleAccess = nullptr;
FileRelations* PeopleRelations = nullptr;
FileAccess* ResourcesAccess = nullptr;
FileRelations* ResourcesRelations = nullptr;
FileAccess* ReasonsAccess = nullptr;
FileRelations* ReasonsRelations = nullptr;
FileAccess* OperatorsAccess = nullptr;
FileRelations* OperatorsRelations = nullptr;
FileAccess* HolidayAccess = nullptr;
FileRelations* HolidayRelations = nullptr;
FileAccess* AppointmentsExportAccess = nullptr;
FileRelations* AppointmentsExportRelations = nullptr;
FileAccess* PeopleImportAccess = nullptr;
FileRelations* PeopleImportRelations = nullptr;

// The object is made on the first call, and later calls return the same one. C++ guarantees a
// single construction even when several threads make that first call together.
db::File& dates_file() {
    static db::File file(dates_definition());
    return file;
}
db::File& setups_file() {
    static db::File file(setups_definition());
    return file;
}
db::File& people_file() {
    static db::File file(people_definition());
    return file;
}
db::File& resources_file() {
    static db::File file(resources_definition());
    return file;
}
db::File& reasons_file() {
    static db::File file(reasons_definition());
    return file;
}
db::File& operators_file() {
    static db::File file(operators_definition());
    return file;
}
db::File& holiday_file() {
    static db::File file(holiday_definition());
    return file;
}
db::File& appointments_export_file() {
    static db::File file(appointments_export_definition());
    return file;
}
db::File& people_import_file() {
    static db::File file(people_import_definition());
    return file;
}

// The type named here must be the struct that the file's layout describes, Dates for dates_layout,
// because the buffer is handed out as that type.
Dates& dates_record() {
    return dates_file().record_as<Dates>();
}
Setups& setups_record() {
    return setups_file().record_as<Setups>();
}
People& people_record() {
    return people_file().record_as<People>();
}
Resources& resources_record() {
    return resources_file().record_as<Resources>();
}
Reasons& reasons_record() {
    return reasons_file().record_as<Reasons>();
}
Operators& operators_record() {
    return operators_file().record_as<Operators>();
}
Holiday& holiday_record() {
    return holiday_file().record_as<Holiday>();
}
AppointmentsExport& appointments_export_record() {
    return appointments_export_file().record_as<AppointmentsExport>();
}
PeopleImport& people_import_record() {
    return people_import_file().record_as<PeopleImport>();
}

namespace {

// A file with a memo, which filter expressions see as a text of its full width.
class MemoFileAccess final : public FileAccess {
public:
    // Keeps views of the two names, not copies, so the texts must outlive the object; Objects
    // passes string literals. The field name must be spelled as in the file's layout.
    MemoFileAccess(std::string_view field_name, std::string_view bound_name)
        : field_name_(field_name)
        , bound_name_(bound_name) {}

    // The field's index and width are looked up once, when the names are bound, but the text is
    // fetched at each evaluation, so a filter sees the record that is in the buffer at that
    // moment.
    void bind_record(expr::NameTable& names) override {
        FileAccess::bind_record(names);
        db::File* f = &file();
        const int index = f->layout().find(field_name_);
        const std::size_t width = f->layout().field(index).size;
        names.add(bound_name_, [f, index, width] {
            std::string text(f->layout().text(index, f->record()));
            // Blanks fill the text up to the field's width: in a field 5 wide, "ab" becomes "ab"
            // and three blanks.
            text.resize(width, ' ');
            return expr::Value::text(std::move(text));
        });
    }

private:
    std::string_view field_name_;
    std::string_view bound_name_;
};

// Shuts its access object down and clears both global references around the base teardown.
class DataFileRelations final : public FileRelations {
public:
    // Takes references to the global pointers themselves, not to the objects they point at, so
    // that teardown can set them to null.
    DataFileRelations(FileAccess*& access_reference, FileRelations*& own_reference)
        : access_reference_(access_reference)
        , own_reference_(own_reference) {}

    // The check matters after an interrupted datafilesinit: every relations pointer is set before
    // the first set-up, so teardown can reach an object that has no access object yet.
    void teardown() override {
        if (is_set_up())
            access().shut_down();
        access_reference_ = nullptr;
        FileRelations::teardown();
        // Cleared last, so the global pointer stays valid while the base teardown runs.
        own_reference_ = nullptr;
    }

private:
    FileAccess*& access_reference_;
    FileRelations*& own_reference_;
};

// Members are destroyed in reverse order, so the relations objects go before the access objects
// they were set up with.
struct Objects {
    MemoFileAccess dates_access{"DAT:MEMO", "Dat:Memo"};
    FileAccess setups_access, resources_access, operators_access, holiday_access;
    MemoFileAccess people_access{"PEO:NOTES", "Peo:NOTES"};
    MemoFileAccess reasons_access{"KEY:DESCRIPTION", "Key:Description"};
    FileAccess export_access, import_access;

    DataFileRelations dates{DatesAccess, DatesRelations};
    DataFileRelations setups{SetupsAccess, SetupsRelations};
    DataFileRelations people{PeopleAccess, PeopleRelations};
    DataFileRelations resources{ResourcesAccess, ResourcesRelations};
    DataFileRelations reasons{ReasonsAccess, ReasonsRelations};
    DataFileRelations operators{OperatorsAccess, OperatorsRelations};
    DataFileRelations holiday{HolidayAccess, HolidayRelations};
    DataFileRelations appointments_export{AppointmentsExportAccess, AppointmentsExportRelations};
    DataFileRelations people_import{PeopleImportAccess, PeopleImportRelations};
};

Objects& objects() {
    static Objects o;
    return o;
}

// One row of the set-up table. It holds the addresses of the global pointers so that a loop can
// fill them, and a function in place of a file, so that building the table opens or creates no
// file object.
struct Pair {
    FileAccess* access;
    FileAccess** access_reference;
    DataFileRelations* relations;
    FileRelations** relations_reference;
    db::File& (*file)();
};

// The order of set-up and of shut-down.
std::array<Pair, 9> pairs() {
    Objects& o = objects();
    return {{
        {&o.setups_access, &SetupsAccess, &o.setups, &SetupsRelations, setups_file},
        {&o.holiday_access, &HolidayAccess, &o.holiday, &HolidayRelations, holiday_file},
        {&o.people_access, &PeopleAccess, &o.people, &PeopleRelations, people_file},
        {&o.export_access, &AppointmentsExportAccess, &o.appointments_export,
         &AppointmentsExportRelations, appointments_export_file},
        {&o.resources_access, &ResourcesAccess, &o.resources, &ResourcesRelations, resources_file},
        {&o.dates_access, &DatesAccess, &o.dates, &DatesRelations, dates_file},
        {&o.import_access, &PeopleImportAccess, &o.people_import, &PeopleImportRelations,
         people_import_file},
        {&o.operators_access, &OperatorsAccess, &o.operators, &OperatorsRelations, operators_file},
        {&o.reasons_access, &ReasonsAccess, &o.reasons, &ReasonsRelations, reasons_file},
    }};
}

} // namespace

// The first pass publishes all relations pointers before any object is set up; the access pointers
// follow one by one, each after its own set-up.
void datafilesinit(ErrorReporter& errors) {
    const auto all = pairs();
    for (const Pair& p : all)
        *p.relations_reference = p.relations;
    for (const Pair& p : all) {
        db::File& file = p.file();
        p.access->set_up(file, errors);
        // Only the operators file is enciphered, and it is not to be created when absent. Both
        // settings are made before its access pointer is published, so no procedure can reach the
        // file without them.
        if (p.access == &objects().operators_access) {
            p.access->set_create(false);
            file.set_owner(OperatorsFilePassword());
        }
        *p.access_reference = p.access;
        p.relations->set_up(*p.access, true);
    }
    Objects& o = objects();
    // setupsrelation: a setup owns the slots posted from it.
    o.setups.add_relation(o.dates, RelationAction::none, RelationAction::cascade, DAT_RECNUMBER,
                          {{"SET:RECORDNUMBER", "DAT:SETUPRECNUMBER"}});
    // The slots learn of the setups too, but without fields or actions: the cascade runs from
    // setup to slots, not back.
    o.dates.add_related_file(o.setups);
}

// An object whose relations pointer is already null is passed over, so a second call, or a call
// before datafilesinit, does nothing.
void datafileskill() {
    for (const Pair& p : pairs())
        if (*p.relations_reference)
            p.relations->teardown();
}

// Works on the file objects and not through the global pointers, so it can still run after
// datafileskill has cleared them.
void close_all_files() {
    for (const Pair& p : pairs())
        p.file().close_all();
}

} // namespace halvorin::data
