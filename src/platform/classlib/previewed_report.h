#pragma once
// PreviewedReport: a report over one view of a file in one key's order, a detail band per
// record, its progress placed by a thumb scale over the key's field, its pages shown in the
// print preview at the end.
//
//     class ListHolidays : public classlib::PreviewedReport {
//     public:
//         explicit ListHolidays(ui::Window& window)
//             : PreviewedReport(window, "printholidays", holidays_relations, dates_key,
//                               std::make_unique<NumberThumbScale>("HOL:DATE"), layout()) {}
//     };
//     ui::Window window(classlib::progress_window());
//     ListHolidays report(window);
//     report.run();
//
// The set-up calls (set_filter, bind, set_zoom, observe, quick_scan) come before run().

#include "platform/classlib/batch_process.h"
#include "platform/classlib/file_relations.h"
#include "platform/classlib/preview_window.h"
#include "platform/classlib/report_controller.h"
#include "platform/classlib/thumb_scale.h"
#include "platform/expr/binding.h"
#include "platform/report/engine.h"
#include "platform/report/layout.h"
#include "platform/report/page.h"
#include "platform/ui/window.h"
#include "platform/views/view.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::classlib {

class PreviewedReport : public ReportController {
public:
    PreviewedReport(ui::Window& window, std::string procedure, FileRelations& relations, int key,
                    std::unique_ptr<ThumbScale> step, report::Layout layout);

    // The pass's filter (none: every record of the view).
    void set_filter(std::string filter) { pass_.set_filter(std::move(filter)); }
    // The names the filter may use beside the fields.
    void bind(const expr::Binding* names) { view_.bind(names); }
    // The preview's zoom when it opens (default: all pages tiled).
    void set_zoom(int percent) { preview_.set_zoom(percent); }
    using Observer = std::function<void(const report::Document&)>;
    // Tests: `*observer`, when set, sees the finished document once, just before its preview
    // opens. It must outlive the report.
    void observe(const Observer* observer) { observer_ = observer; }
    // Another file read while the report runs, told to read for a scan as well.
    void quick_scan(db::File& file) { quick_scans_.push_back(&file); }

    Level setup() override;

    BatchProcess& pass() { return pass_; }

protected:
    // For each record the pass delivers: the standard step, then the detail band.
    virtual Level on_record();

private:
    class Pass final : public BatchProcess {
    public:
        explicit Pass(PreviewedReport& report)
            : report_(report) {}
        Level on_record() override { return report_.on_record(); }
        Level standard_step() { return BatchProcess::on_record(); }

    private:
        PreviewedReport& report_;
    };

    FileRelations& relations_;
    views::View view_;
    std::unique_ptr<ThumbScale> step_;
    report::Engine engine_;
    PreviewWindow preview_;
    Pass pass_;
    const Observer* observer_ = nullptr;
    bool observed_ = false;
    std::vector<db::File*> quick_scans_;
};

} // namespace platform::classlib
