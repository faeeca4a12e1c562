#pragma once
// The save file: a version word, a header, the companion's placement, the
// game tables' non-zero rows and a 128 x 128 thumbnail, all little-endian
// 32-bit fields without padding. A file is taken whole or not at all.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

inline constexpr std::int32_t kSaveVersion = 10001;
// Files of this version have a companion record without the cutscene flag;
// a first word below it is no version: the header starts the file.
inline constexpr std::int32_t kSaveVersionShortCompanion = 10000;

inline constexpr int kSaveIdLength = 24;
inline constexpr int kThumbnailSide = 128;
inline constexpr int kThumbnailPixels = kThumbnailSide * kThumbnailSide;

// A save is a few hundred kilobytes; nothing larger is read.
inline constexpr std::size_t kSaveFileLimit = 16u << 20;

inline constexpr std::size_t kSaveHeaderBytes = 68;
inline constexpr std::size_t kCompanionRecordBytes = 28;
inline constexpr std::size_t kShortCompanionRecordBytes = 24;
inline constexpr std::size_t kConceptRecordBytes = 32;
inline constexpr std::size_t kValueRecordBytes = 28;
inline constexpr std::size_t kSceneRecordBytes = 12;
inline constexpr std::size_t kThumbnailBytes = kThumbnailPixels * 4;

struct SaveGameHeader {
    std::int32_t conceptCount = 0;
    std::int32_t gameStateCount = 0;
    std::int32_t itemCount = 0;
    std::int32_t sceneCount = 0;
    std::int32_t cinematicCount = 0;
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    float position[3] = {};
    float angles[3] = {}; // Euler angles in radians
    std::int32_t scene = 0;
};

struct CompanionSaveRecord {
    float position[3] = {};
    float angles[3] = {};
    std::int32_t cutscene = 0;
};

// Ids hold up to 24 characters; the file keeps no terminator for a full one,
// so the records keep room for it.
using SaveId = char[kSaveIdLength + 1];

struct SavedConceptRecord {
    SaveId id = {};
    std::int32_t activity = 0;
    std::int32_t hasBeenSaid = 0;
};

struct SavedValueRecord {
    SaveId id = {};
    std::int32_t value = 0;
};

struct SavedSceneRecord {
    std::int32_t scene = 0;
    std::int32_t visited = 0;
    std::int32_t state = 0;
};

struct SaveGameData {
    std::int32_t version = kSaveVersion; // after a read, the file's first word
    SaveGameHeader header;
    CompanionSaveRecord companion;
    std::vector<SavedConceptRecord> concepts;
    std::vector<SavedValueRecord> gameStates;
    std::vector<SavedValueRecord> items;
    std::vector<SavedSceneRecord> scenes;
    std::vector<SavedValueRecord> cinematics;
    std::vector<std::uint32_t> thumbnail = std::vector<std::uint32_t>(kThumbnailPixels); // 0xFFRRGGBB
};

// Copies at most 24 characters of text; the rest of the id is NUL.
void CopySaveId(SaveId &id, const char *text);

// The bytes of a version 10001 file; the header's counts are those of the lists.
std::vector<std::uint8_t> EncodeSaveFile(const SaveGameData &save);

// The save in the bytes of a file of any of the three layouts; nullopt when a
// count is negative or the records and thumbnail the header announces are not
// all there.
std::optional<SaveGameData> DecodeSaveFile(std::span<const std::uint8_t> bytes);
// Why bytes are not a save.
enum class SaveFileFault {
    None,
    CutShort,          // a field, record or the thumbnail is not all there
    NegativeCount,     // the header announces fewer than no records
    RecordsBeyondFile, // the records and thumbnail announced do not fit
};
// The fault in words, for the log.
const char *DescribeSaveFileFault(SaveFileFault fault);

// The same into save, reusing what it holds; any fault leaves save in pieces.
SaveFileFault DecodeSaveFile(std::span<const std::uint8_t> bytes, SaveGameData &save);
