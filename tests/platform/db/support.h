/*
 * Gives the database tests a sample record and the means to build files of it. slot_definition()
 * ties a path to the shared layout and its keys, a File is made from that, and fill() then writes
 * a record into the File's buffer for the test to add. Texts are padded with blanks to their full
 * width and have no terminator, so tests go through SET_TEXT and TEXT.
 */
#pragma once
// A slot-like record type, its layout and keys, and a temporary working folder.

#include "platform/db/file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace dbtest {

// The order and widths leave no gaps: the two leading texts take 30 + 10 = 40 bytes, so time falls
// on a multiple of 4, and lastdate does so again at 92.
struct Slot {
    char resource[30];
    char date[10];
    std::int32_t time;
    char day[3];
    char lastname[25];
    char firstname[20];
    std::int32_t lastdate;
    std::uint8_t number;
    char memo[255];
};

inline const platform::db::Layout& slot_layout() {
    using namespace platform::db;
    // Built on the first call and kept until the program ends, so the pointer stored in a
    // FileDefinition stays valid.
    static const Layout layout = make_layout<Slot>(
        "DAT", {string_field("DAT:RESOURCENAME", &Slot::resource),
                string_field("DAT:DATE", &Slot::date), time_field("DAT:TIME", &Slot::time),
                string_field("DAT:DAY", &Slot::day), string_field("DAT:LASTNAME", &Slot::lastname),
                string_field("DAT:FIRSTNAME", &Slot::firstname),
                date_field("DAT:LASTDATE", &Slot::lastdate),
                byte_field("DAT:NUMBER", &Slot::number), memo_field("DAT:MEMO", &Slot::memo)});
    return layout;
}

// The values are positions in def.keys below, so the two must keep the same order.
enum : int { OpenDates = 0, Resources = 1, People = 2 };

inline platform::db::FileDefinition slot_definition(const std::string& path) {
    platform::db::FileDefinition def;
    def.disk_name = path;
    // Stays the same whatever the path, even for a second file.
    def.display_name = "dates.tps";
    def.layout = &slot_layout();
    def.keys = {
        {"DAT:OPENDATES",
         {"DAT:DATE", "DAT:TIME", "DAT:DAY", "DAT:RESOURCENAME"},
         true,
         "Dat:OpenDates"},
        {"DAT:RESOURCES", {"DAT:RESOURCENAME", "DAT:DATE", "DAT:TIME"}, false, "Dat:Resources"},
        {"DAT:PEOPLE",
         {"DAT:LASTNAME", "DAT:FIRSTNAME", "DAT:DATE"},
         false,
         "who had appointments"},
    };
    return def;
}

// Cuts a text that is too long and fills up a short one. "Mon" in a field of 3 leaves nothing to
// pad.
inline void put_text(char* field, std::size_t width, std::string_view text) {
    std::size_t n = std::min(width, text.size());
    std::memcpy(field, text.data(), n);
    std::memset(field + n, ' ', width - n);
}
// Needs a real array: for a pointer, sizeof would give the size of the pointer.
#define SET_TEXT(field, text) ::dbtest::put_text(field, sizeof(field), text)

inline std::string text_of(const char* field, std::size_t width) {
    std::string s(field, width);
    // Drops trailing blanks only, so a field of nothing but blanks gives an empty string.
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}
#define TEXT(field) ::dbtest::text_of(field, sizeof(field))

// Fills the file's buffer with a slot.
inline void fill(platform::db::File& f, std::string_view resource, std::string_view date,
                 std::int32_t time, std::string_view lastname = "",
                 std::string_view firstname = "") {
    // Blanks and zeros first, as lastdate, number and memo are not set below and would keep the
    // values of the record before.
    f.clear_record();
    Slot& s = f.record_as<Slot>();
    SET_TEXT(s.resource, resource);
    SET_TEXT(s.date, date);
    s.time = time;
    SET_TEXT(s.day, "Mon");
    SET_TEXT(s.lastname, lastname);
    SET_TEXT(s.firstname, firstname);
}

class TempFolder {
public:
    TempFolder() {
        std::string templ = (std::filesystem::temp_directory_path() / "halvorin-db-XXXXXX");
        // mkdtemp() writes the chosen name over the X letters, so it needs a buffer it may change.
        char* made = ::mkdtemp(templ.data());
        path_ = made ? made : "";
    }
    ~TempFolder() {
        // With an error code remove_all() reports a failure here instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace dbtest
