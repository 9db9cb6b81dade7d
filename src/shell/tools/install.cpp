// halvorin-install: prepares an installation. Writes the installation settings when there
// are none (a random owner password for the operators file and a built-in operator logon,
// in a file readable by its owner only), and supplies the working folder with an enciphered
// "opid.tps" holding the built-in operator record when the folder has none.
//
//     halvorin-install [--folder DIR]      (DIR: the working folder, default ".")

#include "data/files.h"
#include "data/installation.h"
#include "data/records.h"
#include "data/text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace data = halvorin::data;

std::string random_letters(std::size_t n, bool capitals, std::random_device& random) {
    std::uniform_int_distribution<int> letter(0, 25);
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += static_cast<char>((capitals ? 'A' : 'a') + letter(random));
    return s;
}

// Writes the entries that are not empty.
bool write_settings(const fs::path& path, const std::string& password, const std::string& logon) {
    std::error_code ec;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
        if (ec) {
            std::fprintf(stderr, "halvorin-install: cannot make the folder %s: %s\n",
                         path.parent_path().c_str(), ec.message().c_str());
            return false;
        }
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "halvorin-install: cannot create %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    std::string text = "; Halvorin installation settings. Keep this file readable by its "
                       "owner only.\n[" +
                       std::string(data::installation_section) + "]\n";
    if (!password.empty())
        text += "OperatorsFilePassword=" + password + "\n";
    if (!logon.empty())
        text += "BuiltInOperatorLogon=" + logon + "\n";
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    if (!ok) {
        std::fprintf(stderr, "halvorin-install: cannot write %s\n", path.c_str());
        fs::remove(path, ec);
    }
    return ok;
}

bool prepare_settings() {
    const fs::path path = data::installation_file();
    std::error_code ec;
    // A value the environment supplies is used from there and not written: the file must
    // never hold a password other than the one the operators file is enciphered with.
    auto supplied = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    const bool password_supplied = supplied("HALVORIN_OPERATORS_FILE_PASSWORD");
    const bool logon_supplied = supplied("HALVORIN_BUILT_IN_OPERATOR_LOGON");
    if (fs::exists(path, ec)) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
            if (::chmod(path.c_str(), st.st_mode & 0700) != 0) {
                std::fprintf(stderr,
                             "halvorin-install: installation settings %s are readable by "
                             "others and cannot be restricted: %s\n",
                             path.c_str(), std::strerror(errno));
                return false;
            }
            std::printf("Installation settings %s: made readable by its owner only.\n",
                        path.c_str());
        }
        return true;
    }
    if (password_supplied && logon_supplied)
        return true;
    std::random_device random;
    const std::string password =
        password_supplied ? std::string() : random_letters(6, true, random);
    const std::string logon =
        logon_supplied ? std::string()
                       : random_letters(1, true, random) + random_letters(9, false, random);
    if (!write_settings(path, password, logon))
        return false;
    std::printf("Installation settings written to %s (readable by you only).\n", path.c_str());
    if (!logon.empty())
        std::printf("Built-in operator logon (shown this once): %s\n", logon.c_str());
    return true;
}

int prepare_operators_file(const fs::path& folder) {
    const fs::path path = folder / "opid.tps";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "halvorin-install: cannot make the folder %s: %s\n", folder.c_str(),
                     ec.message().c_str());
        return 1;
    }
    // Claim the name first: a file another run (or anyone) put there, even a link, is never
    // written over, and only a file this run made is removed when it fails. It gets the mode
    // of the other data files, for the owner and the office's group only, whatever the umask.
    constexpr mode_t data_file_mode = 0660;
    const int claim = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, data_file_mode);
    if (claim >= 0 && ::fchmod(claim, data_file_mode) != 0) {
        std::fprintf(stderr, "halvorin-install: cannot set the mode of %s: %s\n", path.c_str(),
                     std::strerror(errno));
        ::close(claim);
        fs::remove(path, ec);
        return 1;
    }
    if (claim < 0) {
        if (errno == EEXIST) {
            std::printf("%s is present; left as it is.\n", path.c_str());
            return 0;
        }
        std::fprintf(stderr, "halvorin-install: cannot create %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return 1;
    }
    ::close(claim);
    const std::string password = data::OperatorsFilePassword();
    const std::string logon = data::BuiltInOperatorLogon();
    if (password.empty() || logon.empty()) {
        std::fprintf(stderr,
                     "halvorin-install: the installation settings lack OperatorsFilePassword or "
                     "BuiltInOperatorLogon (%s)\n",
                     data::installation_file().c_str());
        fs::remove(path, ec);
        return 1;
    }
    platform::db::FileDefinition def = data::operators_definition();
    def.disk_name = path.string();
    platform::db::File file(def);
    file.set_owner(password);
    auto failed = [&](const platform::db::Status& s) {
        std::fprintf(stderr, "halvorin-install: %s: %s\n", path.c_str(),
                     std::string(s.text()).c_str());
        file.close_all();
        fs::remove(path, ec);
        return 1;
    };
    if (auto s = file.create(); !s)
        return failed(s);
    if (auto s = file.open(platform::db::OpenMode::exclusive()); !s)
        return failed(s);
    file.clear_record();
    auto& op = file.record_as<data::Operators>();
    data::assign(op.operatorlogonname, logon);
    data::assign(op.operatorrealname, "Administrator");
    data::assign(op.admin, "Y");
    if (auto s = file.add(); !s)
        return failed(s);
    file.close();
    std::printf("%s made with the built-in operator.\n", path.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    fs::path folder = ".";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--folder" && i + 1 < argc) {
            folder = argv[++i];
        } else {
            std::fprintf(stderr, "usage: halvorin-install [--folder DIR]\n");
            return 2;
        }
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!prepare_settings())
        return 1;
    return prepare_operators_file(folder);
}
