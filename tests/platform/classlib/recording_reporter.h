#pragma once
// An error reporter that records its boxes instead of showing them, answers confirmations
// from a list, and notes a fatal end instead of ending the process. Also a working folder
// in a temporary directory that the test process moves into.

#include "platform/classlib/error_reporter.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace classlib_test {

class RecordingReporter : public platform::classlib::ErrorReporter {
public:
    std::vector<platform::classlib::BoxRequest> boxes;
    std::deque<bool> answers; // for Yes/No boxes; Yes when empty
    int ended = 0;

    std::vector<std::string> captions() const {
        std::vector<std::string> out;
        for (const auto& b : boxes)
            out.push_back(b.caption);
        return out;
    }

protected:
    bool show_box(const platform::classlib::BoxRequest& box) override {
        boxes.push_back(box);
        if (box.buttons != platform::classlib::BoxRequest::Buttons::yes_no || answers.empty())
            return true;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void end_program() override { ++ended; }
};

// A fresh temporary folder that is the working folder while the object lives.
class WorkFolder {
public:
    WorkFolder() {
        std::string templ = (std::filesystem::temp_directory_path() / "halvorin-XXXXXX").string();
        char* made = ::mkdtemp(templ.data());
        path_ = made ? made : "";
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~WorkFolder() {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
        std::filesystem::remove_all(path_, ec);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    bool has(const std::string& name) const { return std::filesystem::exists(path_ / name); }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

} // namespace classlib_test
