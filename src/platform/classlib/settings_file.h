#pragma once
// The settings file: an INI file of sections with named text entries.
//
// File format (UTF-8 text, one item a line, LF written, CRLF accepted):
//   [Section]            a section header
//   Name=value           an entry; blanks around the name and the value are not part of them
//   Name="quoted value"  a quoted value, used for values that would not survive as they
//                        stand: leading or trailing blanks, a leading double quote, control
//                        characters. Inside the quotes \\ \" \n \r \t and \xHH are escapes.
//   ; or # ...           a comment
// Section and entry names compare without regard to ASCII letter case; the spelling first
// written stays. A line that is none of these is skipped when reading and kept as it stands
// when the file is rewritten, as are comments; so are the entries under a broken header.
//
// Every read goes to the file, and every write re-reads it, changes the entries asked for and
// replaces the file through a temporary file in the same folder renamed over it, so a crash
// never leaves a half-written file. The write holds a lock on the file against other
// processes from its read to its replacement, so two objects on one file, also in two
// programs at once, never drop each other's entries (the later write of an entry wins).
// A file it creates is readable and writable by its owner and group only (0660).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::classlib {

// Outcome of a write; on failure `error` says which file and why.
struct SettingsResult {
    bool ok = true;
    std::string error;

    explicit operator bool() const { return ok; }
};

class SettingsFile {
public:
    using Entry = std::pair<std::string, std::string>;

    // The bookkeeping entry: the sections this program has written, names separated by ",".
    static constexpr std::string_view bookkeeping_section = "__Dont_Touch_Me__";
    static constexpr std::string_view bookkeeping_entry = "Sectors";

    // Set-up: keeps the name (a name without a folder is taken in the working folder of this
    // moment), starts the list of written sections from the file's "Sectors" entry. A
    // missing file reads as empty and is not created here.
    void set_up(std::string_view file_name);

    // Shut-down: writes the list of written sections back as "Sectors" (merged with the list
    // now in the file) and drops the list. Creates no file for an empty list.
    SettingsResult shut_down();

    const std::filesystem::path& path() const { return path_; }

    // The entry's text, or nothing when the file, the section or the entry is missing.
    std::optional<std::string> get(std::string_view section, std::string_view entry) const;

    // Every entry of a section, in file order (the first of duplicate names only).
    std::vector<Entry> entries(std::string_view section) const;

    // Writes one entry, or several of one section in a single replacement of the file.
    SettingsResult put(std::string_view section, std::string_view entry, std::string_view value);
    SettingsResult put(std::string_view section, const std::vector<Entry>& values);

    // Removes an entry; a missing one is not an error.
    SettingsResult erase(std::string_view section, std::string_view entry);

    // Sections written since set-up, plus those the "Sectors" entry listed then.
    const std::vector<std::string>& sections_written() const { return written_; }

private:
    void remember(std::string_view section);

    std::filesystem::path path_;
    std::vector<std::string> written_;
};

// A window's geometry as the settings keep it, in the window's own units.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
    bool iconized = false;
    bool resizable = true;
};

// Saves into `section`: nothing while iconized; "Maximize" "Yes" or "No"; when not maximized
// also "XPos" and "YPos", and "Width" and "Height" when the window can be resized. Entries
// not written keep what the file held.
SettingsResult save_geometry(SettingsFile& settings, std::string_view section,
                             const WindowGeometry& window);

// Restores from `section`: nothing unless "Maximize" is "Yes" or "No" (trailing blanks
// aside). Then `maximized` follows it and, when "XPos" is present, x and y are applied and,
// for a resizable window, width and height; an entry that is missing leaves its value as it
// was. Numbers read as the runtime reads text: leading digits, "12AB" is 12, "A12" is 0.
// Returns true when anything was restored.
bool restore_geometry(const SettingsFile& settings, std::string_view section,
                      WindowGeometry& window);

} // namespace platform::classlib
