#pragma once
// The record types of the data files and of the two comma-separated files, their layouts
// (every field under its full name), keys and disk names.
//
// Text fields are fixed-width and blank-padded (see data/text.h); DATE fields hold day
// serials, TIME fields standard times; memos are text fields of the layout's Memo kind.
// `DAT:DATE` is text holding the digits of the slot's day serial; the lunch times of setups
// and resources are text holding the digits of a standard time.

#include "platform/db/file.h"
#include "platform/db/layout.h"

#include <cstdint>

namespace halvorin::data {

// Appointment slot (prefix DAT).
struct Dates {
    char resourcename[30];
    char date[10]; // day-serial digits, left-aligned
    std::int32_t time;
    char day[3];
    char firstname[20];
    char companyname[35];
    char faxnumber[14];
    char title[20];
    char middleinit[1];
    char lastname[25]; // blank: the slot is open
    std::int32_t duration;
    char acctnum[14];
    char reason[30];
    char idnum[14];
    char address1[35];
    char address2[35];
    char city[25];
    char state[2];
    char zipcode[10];
    char salutation[20];
    char dayphone[14];
    char evephone[14];
    std::int32_t lastdate;
    char resourceused[30];
    char ssnum[11];
    char keptappt[1];
    char setuprecnumber[20]; // link to SET:RECORDNUMBER; blank on a booked slot
    char holdnumber[20];
    char opid[30];
    char booked[1];
    char holiday[1];
    char memo[255]; // DAT:MEMO
};

// Resource setup (prefix SET).
struct Setups {
    std::int32_t setupdate;
    char post_this[20];
    std::int32_t setuptime;
    char setupby[30];
    char resourcename[30];
    std::int32_t fromdate;
    std::int32_t todate;
    std::int32_t dailystarttime;
    std::int32_t dailyendtime;
    std::int32_t timeinterval;
    char eliminatesaturday[1];
    char eliminatemonday[1];
    char eliminatetuesday[1];
    char eliminatewednesday[1];
    char eliminatethursday[1];
    char eliminatefriday[1];
    char eliminatesunday[1];
    char postedtodatefile[1];
    char lunchtimestart[8]; // standard-time digits; blank: no lunch break
    char lunchtimeend[8];
    char postedby[30];
    char recordnumber[20];
};

// Person (prefix PEO); one buffer for all threads.
struct People {
    char idnumber[14];
    char dayphone[14];
    char evephone[14];
    char faxnumber[14];
    char salutation[5];
    char firstname[20];
    char middleinitial[1];
    char lastname[25];
    char namesuffix[4];
    char companyname[35];
    char title[20];
    char address1[35];
    char address2[35];
    char city[25];
    char state[2];
    char zipcode[10];
    char birthdate[20];
    char sex[1];
    char ssnum[11];
    std::int32_t datelastappointment;
    std::int32_t holddla;
    char resourceused[30];
    char holdres[30];
    char notes[1000]; // PEO:NOTES
};

// Resource (prefix RES).
struct Resources {
    char name[20];
    char typeofresource[20];
    char generalpurpose[20];
    char lunchhourstart[8]; // standard-time digits
    char lunchhourend[8];
};

// Reason (prefix KEY).
struct Reasons {
    std::uint8_t number;
    char reason[30];
    char description[1000]; // KEY:DESCRIPTION
};

// Operator (prefix OPI).
struct Operators {
    char operatorlogonname[20];
    char operatorrealname[20];
    char admin[1];
};

// Holiday (prefix HOL).
struct Holiday {
    char name[20];
    std::int32_t date;
};

// Schedule export record (prefix ADT), the lines of "appts.csv".
struct AppointmentsExport {
    char resourcename[30];
    char date[10];
    char time[7];
    char day[3];
    char firstname[20];
    char middleinit[1];
    char lastname[25];
    char duration[20];
    char acctnum[14];
    char reason[30];
    std::int32_t idnum;
    char opid[30];
    char address1[35];
    char address2[35];
    char city[25];
    char state[2];
    char zipcode[10];
    char salutation[20];
    char dayphone[14];
    char evephone[14];
    char keptappt[1];
    char lastdate[10];
    char resourceused[30];
    char ssnum[20];
};

// People import record (prefix PEO1), the lines of "People.CSV".
struct PeopleImport {
    char idnumber[14];
    char dayphone[14];
    char evephone[14];
    char fax[14];
    char salutation[20];
    char firstname[20];
    char middleinitial[1];
    char lastname[25];
    char namesuffix[4];
    char title[20];
    char company[35];
    char address1[35];
    char address2[35];
    char city[25];
    char state[2];
    char zipcode[10];
    char birthdate[10];
    char sex[1];
    char ssnum[11];
};

const platform::db::Layout& dates_layout();
const platform::db::Layout& setups_layout();
const platform::db::Layout& people_layout();
const platform::db::Layout& resources_layout();
const platform::db::Layout& reasons_layout();
const platform::db::Layout& operators_layout();
const platform::db::Layout& holiday_layout();
const platform::db::Layout& appointments_export_layout();
const platform::db::Layout& people_import_layout();

// Key numbers, in the order the keys are registered.
inline constexpr int DAT_OPENDATES = 0;
inline constexpr int DAT_RESOURCES = 1;
inline constexpr int DAT_RECNUMBER = 2;
inline constexpr int DAT_PEOPLE = 3;
inline constexpr int SET_RESOURCE_NAME_SETUPS = 0;
inline constexpr int SET_RECNUMBER = 1;
inline constexpr int PEO_CUSTOMERNUMBERKEY = 0;
inline constexpr int PEO_LASTNAMEKEY = 1;
inline constexpr int PEO_STATEKEY = 2;
inline constexpr int RES_RESOURCES = 0;
inline constexpr int KEY_REASON_KEY = 0;
inline constexpr int OPI_OPID = 0;
inline constexpr int HOL_DATES = 0;

// The definitions the data engine opens the files by (disk name, name in messages, layout,
// keys with their descriptions, shared buffer for People). The operators file's owner
// password is not part of its definition: it is set from the installation's settings.
platform::db::FileDefinition dates_definition();
platform::db::FileDefinition setups_definition();
platform::db::FileDefinition people_definition();
platform::db::FileDefinition resources_definition();
platform::db::FileDefinition reasons_definition();
platform::db::FileDefinition operators_definition();
platform::db::FileDefinition holiday_definition();
platform::db::FileDefinition appointments_export_definition();
platform::db::FileDefinition people_import_definition();

} // namespace halvorin::data
