#pragma once
// Little-endian field reader over a byte span that never reads past its end:
// a read that does not fit fails, leaves the position where it was, and the
// caller decides what a short file means.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

class CByteReader {
public:
    explicit CByteReader(std::span<const std::uint8_t> bytes) : m_Bytes(bytes) {}

    std::size_t Position() const { return m_Position; }
    std::size_t Remaining() const { return m_Bytes.size() - m_Position; }

    bool ReadInt32(std::int32_t &value) {
        std::uint32_t raw = 0;
        if (!ReadUInt32(raw))
            return false;
        value = static_cast<std::int32_t>(raw);
        return true;
    }

    bool ReadUInt32(std::uint32_t &value) {
        if (Remaining() < 4)
            return false;
        const std::uint8_t *p = m_Bytes.data() + m_Position;
        value = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
        m_Position += 4;
        return true;
    }

    bool ReadFloat(float &value) {
        std::uint32_t raw = 0;
        if (!ReadUInt32(raw))
            return false;
        std::memcpy(&value, &raw, sizeof value);
        return true;
    }

    bool ReadUInt8(std::uint8_t &value) {
        if (Remaining() < 1)
            return false;
        value = m_Bytes[m_Position++];
        return true;
    }

    // A fixed-size field holding a zero-terminated text: the text ends at the
    // first zero byte, or at the end of the field when it has none.
    bool ReadFixedString(std::size_t fieldSize, std::string &text) {
        if (Remaining() < fieldSize)
            return false;
        const char *p = reinterpret_cast<const char *>(m_Bytes.data() + m_Position);
        const void *end = std::memchr(p, 0, fieldSize);
        text.assign(p, end ? static_cast<std::size_t>(static_cast<const char *>(end) - p) : fieldSize);
        m_Position += fieldSize;
        return true;
    }

    bool ReadBytes(void *to, std::size_t count) {
        if (Remaining() < count)
            return false;
        std::memcpy(to, m_Bytes.data() + m_Position, count);
        m_Position += count;
        return true;
    }

    bool Skip(std::size_t count) {
        if (Remaining() < count)
            return false;
        m_Position += count;
        return true;
    }

private:
    std::span<const std::uint8_t> m_Bytes;
    std::size_t m_Position = 0;
};
