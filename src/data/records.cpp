/*
 * Describes the program's record structs to the database engine. Each layout ties field names to
 * struct members and their storage types, and each definition joins a layout to a driver, a disk
 * name and, for indexed files, the keys. files.cpp passes the definitions to its file objects when
 * these are first made. Fields are referred to by name, in the keys here and in the memo bindings
 * and the setups relation in files.cpp, so a renamed field must be changed in all of these places.
 * The two digit helpers convert between numbers and fixed-width text fields.
 */
#include "data/records.h"

#include "data/text.h"
#include "platform/format/number.h"

#include <algorithm>

namespace halvorin::data {

using namespace platform::db;

// Writes the number as text from the left edge of the field and fills the rest with blanks, with
// no terminating zero: 42 in a field 5 wide becomes "42" and three blanks. The field must have
// room for all of width bytes.
void assign_digits(char* field, std::size_t width, std::int64_t value) {
    const std::string digits = platform::format::number_to_text(value);
    // A number with more digits than the field keeps its leading ones: 123456 in a field 4 wide is
    // stored as "1234". Callers must therefore pick a width that holds their largest value.
    const std::size_t n = std::min(width, digits.size());
    std::memcpy(field, digits.data(), n);
    std::memset(field + n, ' ', width - n);
}

// Reads the whole width, including the blanks that assign_digits leaves behind the digits. The
// length is passed along because such a field has no terminating zero.
std::int64_t digits_value(const char* field, std::size_t width) {
    return platform::format::text_to_integer(std::string_view(field, width));
}

// The layout is a static built on the first call, because the file definitions keep its address.
// DAT:DATE is a text field while DAT:LASTDATE is a date field, so the two cannot be compared or
// copied without conversion. DAT:MEMO is a memo field, which files.cpp looks up by this name for
// filters.
const Layout& dates_layout() {
    static const Layout layout =
        make_layout<Dates>("DAT", {
                                      string_field("DAT:RESOURCENAME", &Dates::resourcename),
                                      string_field("DAT:DATE", &Dates::date),
                                      time_field("DAT:TIME", &Dates::time),
                                      string_field("DAT:DAY", &Dates::day),
                                      string_field("DAT:FIRSTNAME", &Dates::firstname),
                                      string_field("DAT:COMPANYNAME", &Dates::companyname),
                                      string_field("DAT:FAXNUMBER", &Dates::faxnumber),
                                      string_field("DAT:TITLE", &Dates::title),
                                      string_field("DAT:MIDDLEINIT", &Dates::middleinit),
                                      string_field("DAT:LASTNAME", &Dates::lastname),
                                      time_field("DAT:DURATION", &Dates::duration),
                                      string_field("DAT:ACCTNUM", &Dates::acctnum),
                                      string_field("DAT:REASON", &Dates::reason),
                                      string_field("DAT:IDNUM", &Dates::idnum),
                                      string_field("DAT:ADDRESS1", &Dates::address1),
                                      string_field("DAT:ADDRESS2", &Dates::address2),
                                      string_field("DAT:CITY", &Dates::city),
                                      string_field("DAT:STATE", &Dates::state),
                                      string_field("DAT:ZIPCODE", &Dates::zipcode),
                                      string_field("DAT:SALUTATION", &Dates::salutation),
                                      string_field("DAT:DAYPHONE", &Dates::dayphone),
                                      string_field("DAT:EVEPHONE", &Dates::evephone),
                                      date_field("DAT:LASTDATE", &Dates::lastdate),
                                      string_field("DAT:RESOURCEUSED", &Dates::resourceused),
                                      string_field("DAT:SSNUM", &Dates::ssnum),
                                      string_field("DAT:KEPTAPPT", &Dates::keptappt),
                                      string_field("DAT:SETUPRECNUMBER", &Dates::setuprecnumber),
                                      string_field("DAT:HOLDNUMBER", &Dates::holdnumber),
                                      string_field("DAT:OPID", &Dates::opid),
                                      string_field("DAT:BOOKED", &Dates::booked),
                                      string_field("DAT:HOLIDAY", &Dates::holiday),
                                      memo_field("DAT:MEMO", &Dates::memo),
                                  });
    return layout;
}

// The daily start and end are time fields, but the lunch times are text and must be converted
// before they are compared with them. The weekday flags run Saturday, Monday to Friday, then
// Sunday, unlike the Sunday to Saturday boxes of the setup form, so code must pick them by name
// and not by counting from a day number.
const Layout& setups_layout() {
    static const Layout layout = make_layout<Setups>(
        "SET", {
                   date_field("SET:SETUPDATE", &Setups::setupdate),
                   string_field("SET:POST_THIS", &Setups::post_this),
                   time_field("SET:SETUPTIME", &Setups::setuptime),
                   string_field("SET:SETUPBY", &Setups::setupby),
                   string_field("SET:RESOURCENAME", &Setups::resourcename),
                   date_field("SET:FROMDATE", &Setups::fromdate),
                   date_field("SET:TODATE", &Setups::todate),
                   time_field("SET:DAILYSTARTTIME", &Setups::dailystarttime),
                   time_field("SET:DAILYENDTIME", &Setups::dailyendtime),
                   time_field("SET:TIMEINTERVAL", &Setups::timeinterval),
                   string_field("SET:ELIMINATESATURDAY", &Setups::eliminatesaturday),
                   string_field("SET:ELIMINATEMONDAY", &Setups::eliminatemonday),
                   string_field("SET:ELIMINATETUESDAY", &Setups::eliminatetuesday),
                   string_field("SET:ELIMINATEWEDNESDAY", &Setups::eliminatewednesday),
                   string_field("SET:ELIMINATETHURSDAY", &Setups::eliminatethursday),
                   string_field("SET:ELIMINATEFRIDAY", &Setups::eliminatefriday),
                   string_field("SET:ELIMINATESUNDAY", &Setups::eliminatesunday),
                   string_field("SET:POSTEDTODATEFILE", &Setups::postedtodatefile),
                   string_field("SET:LUNCHTIMESTART", &Setups::lunchtimestart),
                   string_field("SET:LUNCHTIMEEND", &Setups::lunchtimeend),
                   string_field("SET:POSTEDBY", &Setups::postedby),
                   string_field("SET:RECORDNUMBER", &Setups::recordnumber),
               });
    return layout;
}

// PEO:BIRTHDATE is text, whereas PEO:DATELASTAPPOINTMENT and PEO:HOLDDLA are date fields.
// PEO:NOTES is the memo that files.cpp binds for filters under its own spelling, "Peo:NOTES".
const Layout& people_layout() {
    static const Layout layout = make_layout<People>(
        "PEO", {
                   string_field("PEO:IDNUMBER", &People::idnumber),
                   string_field("PEO:DAYPHONE", &People::dayphone),
                   string_field("PEO:EVEPHONE", &People::evephone),
                   string_field("PEO:FAXNUMBER", &People::faxnumber),
                   string_field("PEO:SALUTATION", &People::salutation),
                   string_field("PEO:FIRSTNAME", &People::firstname),
                   string_field("PEO:MIDDLEINITIAL", &People::middleinitial),
                   string_field("PEO:LASTNAME", &People::lastname),
                   string_field("PEO:NAMESUFFIX", &People::namesuffix),
                   string_field("PEO:COMPANYNAME", &People::companyname),
                   string_field("PEO:TITLE", &People::title),
                   string_field("PEO:ADDRESS1", &People::address1),
                   string_field("PEO:ADDRESS2", &People::address2),
                   string_field("PEO:CITY", &People::city),
                   string_field("PEO:STATE", &People::state),
                   string_field("PEO:ZIPCODE", &People::zipcode),
                   string_field("PEO:BIRTHDATE", &People::birthdate),
                   string_field("PEO:SEX", &People::sex),
                   string_field("PEO:SSNUM", &People::ssnum),
                   date_field("PEO:DATELASTAPPOINTMENT", &People::datelastappointment),
                   date_field("PEO:HOLDDLA", &People::holddla),
                   string_field("PEO:RESOURCEUSED", &People::resourceused),
                   string_field("PEO:HOLDRES", &People::holdres),
                   memo_field("PEO:NOTES", &People::notes),
               });
    return layout;
}

// The lunch hours are text here, as they are in the setups, not time fields like a setup's daily
// start and end.
const Layout& resources_layout() {
    static const Layout layout = make_layout<Resources>(
        "RES", {
                   string_field("RES:NAME", &Resources::name),
                   string_field("RES:TYPEOFRESOURCE", &Resources::typeofresource),
                   string_field("RES:GENERALPURPOSE", &Resources::generalpurpose),
                   string_field("RES:LUNCHHOURSTART", &Resources::lunchhourstart),
                   string_field("RES:LUNCHHOUREND", &Resources::lunchhourend),
               });
    return layout;
}

// KEY is this file's field prefix and does not mark an index. The number is a single byte, so it
// can hold no more than 256 different values.
const Layout& reasons_layout() {
    static const Layout layout =
        make_layout<Reasons>("KEY", {
                                        byte_field("KEY:NUMBER", &Reasons::number),
                                        string_field("KEY:REASON", &Reasons::reason),
                                        memo_field("KEY:DESCRIPTION", &Reasons::description),
                                    });
    return layout;
}

// Holds no password field: an operator record is a logon name, a real name and an admin mark. The
// password in files.cpp belongs to the file as a whole.
const Layout& operators_layout() {
    static const Layout layout = make_layout<Operators>(
        "OPI", {
                   string_field("OPI:OPERATORLOGONNAME", &Operators::operatorlogonname),
                   string_field("OPI:OPERATORREALNAME", &Operators::operatorrealname),
                   string_field("OPI:ADMIN", &Operators::admin),
               });
    return layout;
}

// HOL:DATE is a date field while a slot's DAT:DATE is text, so matching a slot with a holiday
// needs a conversion first.
const Layout& holiday_layout() {
    static const Layout layout =
        make_layout<Holiday>("HOL", {
                                        string_field("HOL:NAME", &Holiday::name),
                                        date_field("HOL:DATE", &Holiday::date),
                                    });
    return layout;
}

// A reduced slot record for the comma-separated file. It leaves out the company, fax, title, setup
// link, hold number, booked and holiday marks and the memo. The time, duration and last date are
// text here but time and date fields in Dates, while the id number is a long here and text there,
// so a slot must be carried over field by field with conversions and not as a block.
const Layout& appointments_export_layout() {
    using R = AppointmentsExport;
    static const Layout layout =
        make_layout<R>("ADT", {
                                  string_field("ADT:RESOURCENAME", &R::resourcename),
                                  string_field("ADT:DATE", &R::date),
                                  string_field("ADT:TIME", &R::time),
                                  string_field("ADT:DAY", &R::day),
                                  string_field("ADT:FIRSTNAME", &R::firstname),
                                  string_field("ADT:MIDDLEINIT", &R::middleinit),
                                  string_field("ADT:LASTNAME", &R::lastname),
                                  string_field("ADT:DURATION", &R::duration),
                                  string_field("ADT:ACCTNUM", &R::acctnum),
                                  string_field("ADT:REASON", &R::reason),
                                  long_field("ADT:IDNUM", &R::idnum),
                                  string_field("ADT:OPID", &R::opid),
                                  string_field("ADT:ADDRESS1", &R::address1),
                                  string_field("ADT:ADDRESS2", &R::address2),
                                  string_field("ADT:CITY", &R::city),
                                  string_field("ADT:STATE", &R::state),
                                  string_field("ADT:ZIPCODE", &R::zipcode),
                                  string_field("ADT:SALUTATION", &R::salutation),
                                  string_field("ADT:DAYPHONE", &R::dayphone),
                                  string_field("ADT:EVEPHONE", &R::evephone),
                                  string_field("ADT:KEPTAPPT", &R::keptappt),
                                  string_field("ADT:LASTDATE", &R::lastdate),
                                  string_field("ADT:RESOURCEUSED", &R::resourceused),
                                  string_field("ADT:SSNUM", &R::ssnum),
                              });
    return layout;
}

// Resembles People but is not interchangeable with it. The title comes before the company here and
// after it in People, and the fax and company fields have shorter names. The last-appointment,
// resource and notes fields at the end of People have no counterpart, so an import has to assign
// members one by one and settle those itself.
const Layout& people_import_layout() {
    using R = PeopleImport;
    static const Layout layout =
        make_layout<R>("PEO1", {
                                   string_field("PEO1:IDNUMBER", &R::idnumber),
                                   string_field("PEO1:DAYPHONE", &R::dayphone),
                                   string_field("PEO1:EVEPHONE", &R::evephone),
                                   string_field("PEO1:FAX", &R::fax),
                                   string_field("PEO1:SALUTATION", &R::salutation),
                                   string_field("PEO1:FIRSTNAME", &R::firstname),
                                   string_field("PEO1:MIDDLEINITIAL", &R::middleinitial),
                                   string_field("PEO1:LASTNAME", &R::lastname),
                                   string_field("PEO1:NAMESUFFIX", &R::namesuffix),
                                   string_field("PEO1:TITLE", &R::title),
                                   string_field("PEO1:COMPANY", &R::company),
                                   string_field("PEO1:ADDRESS1", &R::address1),
                                   string_field("PEO1:ADDRESS2", &R::address2),
                                   string_field("PEO1:CITY", &R::city),
                                   string_field("PEO1:STATE", &R::state),
                                   string_field("PEO1:ZIPCODE", &R::zipcode),
                                   string_field("PEO1:BIRTHDATE", &R::birthdate),
                                   string_field("PEO1:SEX", &R::sex),
                                   string_field("PEO1:SSNUM", &R::ssnum),
                               });
    return layout;
}

namespace {

// Gathers what the indexed files have in common. The page size and shared buffer keep their
// defaults unless the caller changes the returned definition, as the dates and people files do.
FileDefinition indexed(std::string disk_name, const Layout& layout, std::vector<Key> keys,
                       std::string display_name = {}) {
    FileDefinition def;
    def.driver = Driver::Indexed;
    def.disk_name = std::move(disk_name);
    def.display_name = std::move(display_name);
    // Only the address is stored, so the layout must outlive the definition and any file made from
    // it. The layout functions return statics, which do; a temporary would leave a dangling
    // pointer.
    def.layout = &layout;
    def.keys = std::move(keys);
    return def;
}

// Sets no keys, so records of these files cannot be looked up by key as those of the indexed files
// can.
FileDefinition comma_separated(std::string disk_name, const Layout& layout) {
    FileDefinition def;
    def.driver = Driver::CommaSeparated;
    def.disk_name = std::move(disk_name);
    def.layout = &layout;
    return def;
}

// Every key ignores case and leaves out records whose components are all blank or zero.
Key key(std::string name, std::vector<std::string> components, bool unique,
        std::string description) {
    return Key{std::move(name), std::move(components), unique, std::move(description), true};
}

} // namespace

// DAT:OPENDATES is unique, so two resources may each have a slot on one day at 9:00, but one
// resource cannot have two. DAT:RESOURCES holds the same fields with the resource first, which
// keeps one resource's slots together in date order. DAT:DATE is text, so both keys sort it by its
// characters. DAT:RECNUMBER leads from a setup to its slots, and a slot with a blank link is not
// in it. A slot without a name still appears in DAT:PEOPLE as long as it has a date.
FileDefinition dates_definition() {
    FileDefinition def =
        indexed("dates.tps", dates_layout(),
                {
                    key("DAT:OPENDATES", {"DAT:DATE", "DAT:TIME", "DAT:DAY", "DAT:RESOURCENAME"},
                        true, "Dat:OpenDates"),
                    key("DAT:RESOURCES", {"DAT:RESOURCENAME", "DAT:DATE", "DAT:TIME", "DAT:DAY"},
                        false, "Dat:Resources"),
                    key("DAT:RECNUMBER", {"DAT:SETUPRECNUMBER"}, false, "Dat:recnumber"),
                    key("DAT:PEOPLE", {"DAT:LASTNAME", "DAT:FIRSTNAME", "DAT:DATE"}, false,
                        "who had appointments"),
                });
    // The posting adds each resource's slots between everyone else's in the two date-led
    // keys: large pages make far fewer pages to journal and write back.
    def.page_size = 65536;
    return def;
}

// Within a resource the first key sorts by the end date before the start date, so setups ending
// earlier come first. It is not unique: a resource may have several setups for the same dates.
// SET:RECNUMBER is not unique either, so the key does not stop two setups from getting one number.
// Code that assigns numbers must keep them distinct, because the cascade in files.cpp finds a
// setup's slots by this number alone.
FileDefinition setups_definition() {
    return indexed(
        "RSetup.tps", setups_layout(),
        {
            key("SET:RESOURCE_NAME_SETUPS", {"SET:RESOURCENAME", "SET:TODATE", "SET:FROMDATE"},
                false, "SET:Resource_Name_Setups"),
            key("SET:RECNUMBER", {"SET:RECORDNUMBER"}, false, "SET:recnumber"),
        });
}

// The id number key is unique, but people with a blank id are left out of it, so several may lack
// one. The name key allows duplicates, so finding a name does not settle which person is meant;
// use the id number for that.
FileDefinition people_definition() {
    FileDefinition def =
        indexed("people.tps", people_layout(),
                {
                    key("PEO:CUSTOMERNUMBERKEY", {"PEO:IDNUMBER"}, true, "Peo:CUSTOMERNUMBERKEY"),
                    key("PEO:LASTNAMEKEY", {"PEO:LASTNAME", "PEO:FIRSTNAME", "PEO:MIDDLEINITIAL"},
                        false, "Peo:LASTNAMEKEY"),
                    key("PEO:STATEKEY", {"PEO:STATE", "PEO:CITY"}, false, "Peo:STATEKEY"),
                });
    // This is why people_record() gives all threads one buffer: a person read in one thread
    // replaces the one another thread was working on. Copy out what is needed before other code
    // can read the file.
    def.shared_buffer = true;
    return def;
}

// The name is the only key and is unique without regard to case, so "Room A" and "ROOM A" count as
// the same resource. Slots and setups carry a resource name of their own rather than a number.
FileDefinition resources_definition() {
    return indexed("resources.tps", resources_layout(),
                   {key("RES:RESOURCES", {"RES:NAME"}, true, "RES:Resources")});
}

// Reasons are found by their text, not by KEY:NUMBER, which has no key. Two reasons may have the
// same text.
FileDefinition reasons_definition() {
    return indexed("reasons.tps", reasons_layout(),
                   {key("KEY:REASON_KEY", {"KEY:REASON"}, false, "Key:Reason_KEY")});
}

// Logons that differ only in case collide in this unique key. That is looser than
// is_built_in_operator_logon, which compares letter case exactly.
FileDefinition operators_definition() {
    return indexed("opid.tps", operators_layout(),
                   {key("OPI:OPID", {"OPI:OPERATORLOGONNAME"}, true, "OPI:OPID")});
}

// The key is not unique, so two holidays may fall on one date; a lookup by date finds that there
// is one, not that there is only one.
FileDefinition holiday_definition() {
    // The engine adds the default extension: the file is "HOLIDAY.TPS".
    return indexed("HOLIDAY", holiday_layout(),
                   {key("HOL:DATES", {"HOL:DATE"}, false, "HOL:Dates")}, "Holiday");
}

// Uses a layout whose members differ in type from the slot file's, so the two definitions cannot
// share dates_layout.
FileDefinition appointments_export_definition() {
    return comma_separated("appts.csv", appointments_export_layout());
}

// The imported rows get a file and buffer of their own, so reading one leaves the shared People
// buffer untouched until the import copies values across.
FileDefinition people_import_definition() {
    return comma_separated("People.CSV", people_import_layout());
}

} // namespace halvorin::data
