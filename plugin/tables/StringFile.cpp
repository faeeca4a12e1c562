/*
 * Splits a block of zero-terminated texts into id and text pairs without copying them, so the
 * caller's bytes must outlive the records.
 */
#include "plugin/tables/StringFile.h"

#include <cstring>

std::vector<StringFileRecord> ReadStringFile(std::span<const std::uint8_t> bytes) {
    std::vector<StringFileRecord> records;
    const char *position = reinterpret_cast<const char *>(bytes.data());
    const char *end = position + bytes.size();
    // Takes the zero-terminated field at position; false when it has no zero byte.
    auto field = [&](std::string_view &out) {
        const void *zero = std::memchr(position, 0, static_cast<std::size_t>(end - position));
        if (!zero)
            return false;
        const char *stop = static_cast<const char *>(zero);
        out = std::string_view(position, static_cast<std::size_t>(stop - position));
        position = stop + 1;
        return true;
    };
    while (position < end) {
        StringFileRecord record;
        // An id that ends exactly at the end of the bytes has no text, so its record is dropped;
        // an empty text with its own zero byte is kept.
        if (!field(record.id) || position >= end || !field(record.text))
            break;
        records.push_back(record);
    }
    return records;
}
