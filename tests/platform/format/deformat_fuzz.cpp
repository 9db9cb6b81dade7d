// libFuzzer target: a picture line, a newline, then typed text. Whatever comes in, parsing,
// deformatting and formatting must neither crash nor read out of bounds, a date read
// through a four-digit-year picture must show and read back as the same day, a pattern's
// stored text must read back as itself, and a cut of UTF-8 text must stay UTF-8.

#include "platform/format/clock.h"
#include "platform/format/number.h"
#include "platform/format/picture.h"
#include "platform/format/utf8.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace platform::format;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    set_fixed_clock(date_from_mdy(6, 15, 2026), time_from_hms(10, 0));
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string_view picture_text = input.substr(0, newline);
    const std::string_view typed =
        newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    (void)text_to_integer(typed);
    (void)text_to_real(typed);
    (void)deformat_plain(typed);
    (void)read_time(typed);
    for (const DateOrder order :
         {DateOrder::month_day_year, DateOrder::day_month_year, DateOrder::year_month_day})
        (void)read_date(typed, order);

    const Outcome<Picture> parsed = Picture::parse(picture_text);
    if (!parsed)
        return 0;
    const Picture& picture = parsed.value();
    (void)picture.format_text(typed);
    (void)picture.format(text_to_real(typed));
    const Outcome<std::string> as_text = picture.deformat_text(typed);
    if (as_text)
        (void)picture.format_text(as_text.value());
    // What a pattern stores is taken again as it stands.
    if (as_text && picture.kind() == PictureKind::pattern) {
        const Outcome<std::string> again = picture.deformat_text(as_text.value());
        if (!again || again.value() != as_text.value())
            std::abort();
    }
    // A cut of well-formed text is well-formed.
    if (is_utf8(typed)) {
        for (std::size_t bytes = 0; bytes <= typed.size(); ++bytes)
            if (!is_utf8(utf8_prefix(typed, bytes)))
                std::abort();
    }
    const Outcome<double> value = picture.deformat(typed);
    if (!value)
        return 0;
    const std::string shown = picture.format(value.value());
    if (picture.kind() == PictureKind::date && picture.width() >= 10 && value.value() != 0) {
        const Outcome<double> back = picture.deformat(shown);
        if (!back || back.value() != value.value())
            std::abort();
    }
    return 0;
}
