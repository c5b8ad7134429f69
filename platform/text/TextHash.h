#pragma once
// A plain hash of a text's characters, for tables of texts a program builds by the thousand (an
// import's values): Qt's own hash is keyed against texts chosen to collide, which costs a large
// load more than its reading.

#include <QString>

#include <functional>
#include <string_view>

namespace text {

struct TextHash {
    size_t operator()(const QString& s) const {
        return std::hash<std::u16string_view>{}(
            std::u16string_view(reinterpret_cast<const char16_t*>(s.constData()), static_cast<size_t>(s.size())));
    }
};

} // namespace text
