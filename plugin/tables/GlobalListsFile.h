#pragma once
// "Data\GlobalLists.dat": the static game tables as the authoring tool writes
// them. Reading checks every count against the bytes that remain, so a short
// or hostile file gives the complete records before the damage and where the
// damage is, never a record made of stale or invented fields.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr std::int32_t kGlobalListsVersion = 20030731;
// Names are zero-terminated texts in fields of this size (at most 23 characters).
inline constexpr std::size_t kGlobalListsNameSize = 24;

struct GlobalListsFile {
    struct NamedValue {
        std::string name;
        std::int32_t value = 0;

        friend bool operator==(const NamedValue &, const NamedValue &) = default;
    };
    struct Scene {
        std::int32_t number = 0;
        std::int32_t closeUp = 0;
        std::int32_t areaRow = 0;
        std::int32_t unused = 0;
        float cellSize = 0.0f;

        friend bool operator==(const Scene &, const Scene &) = default;
    };
    struct Anim {
        std::string name;
        std::int32_t loop = 0;

        friend bool operator==(const Anim &, const Anim &) = default;
    };
    struct Character {
        std::string name;
        std::uint8_t blue = 0;
        std::uint8_t green = 0;
        std::uint8_t red = 0;
        std::uint8_t unused = 0;
        std::vector<Anim> anims;

        friend bool operator==(const Character &, const Character &) = default;
    };
    struct Concept {
        std::string id;
        std::int32_t row = 0;

        friend bool operator==(const Concept &, const Concept &) = default;
    };
    struct Dialog {
        std::string name;
        std::vector<Concept> concepts;

        friend bool operator==(const Dialog &, const Dialog &) = default;
    };

    std::int32_t version = 0;
    std::vector<std::string> expressions; // section 1
    std::vector<std::string> areas;       // section 2
    std::vector<NamedValue> items;        // section 3: name, kind
    std::vector<std::string> gameStates;  // section 4
    std::vector<NamedValue> cinematics;   // section 5: name, value
    std::vector<Scene> scenes;            // section 6
    std::vector<Character> characters;    // section 7
    std::vector<Dialog> dialogs;          // section 8
};

enum class GlobalListsStatus {
    Complete,     // every section read, nothing (or fewer than 4 bytes) after them
    TrailingData, // every section read, 4 or more bytes left after them
    NoVersion,    // shorter than the version word
    Damaged,      // a count is negative, or more records than bytes remain
};

struct GlobalListsReadResult {
    GlobalListsFile file;
    GlobalListsStatus status = GlobalListsStatus::Complete;
    // For Damaged: the section (1 to 8) and the byte offset where reading stopped.
    int damagedSection = 0;
    std::size_t damagedOffset = 0;
};

// Reads the version only; false when the file is shorter than the version word.
bool ReadGlobalListsVersion(std::span<const std::uint8_t> bytes, std::int32_t &version);

// Reads the whole file whatever its version. A damaged section keeps the
// records read completely before the damage; later sections stay empty.
GlobalListsReadResult ReadGlobalListsFile(std::span<const std::uint8_t> bytes);
