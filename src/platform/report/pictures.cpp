/*
 * Supplies a formatter that looks up or parses the picture, then picks the formatting call by the
 * type the value holds.
 */
#include "platform/report/pictures.h"

#include "platform/format/picture.h"
#include "platform/report/engine.h"

#include <map>
#include <memory>
#include <optional>

namespace platform::report {

Formatter picture_formatter() {
    using Cache = std::map<std::string, std::optional<format::Picture>, std::less<>>;
    // Shared ownership lets the cache outlive this call and serves every copy of the returned
    // function.
    auto cache = std::make_shared<Cache>();
    return [cache](const Value& value, std::string_view picture) -> std::string {
        auto it = cache->find(picture);
        if (it == cache->end()) {
            auto parsed = format::Picture::parse(picture);
            std::optional<format::Picture> entry;
            if (parsed)
                entry = parsed.value();
            // A failed parse is stored as an empty entry, so a bad picture is not parsed again at
            // each use.
            it = cache->emplace(std::string(picture), std::move(entry)).first;
        }
        if (!it->second)
            return value_text(value);
        const format::Picture& p = *it->second;
        if (const auto* i = std::get_if<std::int64_t>(&value))
            return p.format(double(*i));
        if (const auto* d = std::get_if<double>(&value))
            return p.format(*d);
        if (const auto* s = std::get_if<std::string>(&value))
            return p.format_text(*s);
        // A missing field is formatted as empty text, so the picture still decides what appears.
        return p.format_text("");
    };
}

} // namespace platform::report
