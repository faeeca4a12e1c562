#pragma once
// Compositions: our own JSON form of a set of objects (see COMPOSITIONS.md).
// Each class reads and writes its own members through CKObject::LoadData,
// ResolveData and SaveData with the reader and writer below.

#include "engine/CKTypes.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CKCharacter;
class CKContext;
class CKObject;

class CKCompositionReader {
public:
    CKCompositionReader(CKContext *context, bool dynamic) : m_Context(context), m_Dynamic(dynamic) {}

    CKContext *GetCKContext() const { return m_Context; }
    bool IsDynamic() const { return m_Dynamic; }
    // The character an animation file is loaded on: its tracks name body parts.
    CKCharacter *GetCharacter() const { return m_Character; }
    void SetCharacter(CKCharacter *character) { m_Character = character; }

    // Records the first failure; always returns false.
    bool Fail(const std::string &message);
    const std::string &GetError() const { return m_Error; }

    // Field readers for LoadData: a missing optional field leaves out alone; a
    // field of the wrong type fails.
    bool ReadString(const nlohmann::json &entry, const char *key, std::string &out, bool required = false);
    bool ReadInt(const nlohmann::json &entry, const char *key, int &out, bool required = false);
    bool ReadFloat(const nlohmann::json &entry, const char *key, float &out, bool required = false);
    // A number that a float holds as a finite value: beyond the float range
    // it would become infinite and not save again.
    static bool AsFiniteFloat(const nlohmann::json &value, float &out);
    bool ReadBool(const nlohmann::json &entry, const char *key, bool &out, bool required = false);
    bool ReadFloats(const nlohmann::json &entry, const char *key, float *out, int count,
                    bool required = false);

    // A reference is the "id" of another object of the same file, or null.
    // CheckRef (load phase) checks that it names an object of class cid or
    // derived; Resolve (resolve phase) gives the created object.
    bool CheckRef(const nlohmann::json &value, CK_CLASSID cid, const char *what);
    CKObject *Resolve(const nlohmann::json &value) const;
    // The class of the file object a reference names; 0 when it names none.
    CK_CLASSID GetRefClass(const nlohmann::json &value) const;

    // For the loader.
    void DeclareFileObject(std::int64_t fileId, CK_CLASSID cid, CKObject *object);
    void SetCreated(std::int64_t fileId, CKObject *object);

private:
    struct Entry {
        CK_CLASSID cid;
        CKObject *object;
    };
    CKContext *m_Context;
    bool m_Dynamic;
    CKCharacter *m_Character = nullptr;
    std::string m_Error;
    std::unordered_map<std::int64_t, Entry> m_Objects;
};

class CKCompositionWriter {
public:
    CKCompositionWriter() = default;
    // A writer for one object's state on its own (initial conditions): every
    // object it refers to is written as its place, from 1, in GetNumbered().
    struct Numbering {};
    explicit CKCompositionWriter(Numbering) : m_Numbering(true) {}

    // The reference to write for an object: its id when the object is saved
    // too, else null.
    nlohmann::json Ref(const CKObject *object) const;
    void Include(const CKObject *object) { m_Saved.push_back(object); }
    const std::vector<CK_ID> &GetNumbered() const { return m_Numbered; }

private:
    std::vector<const CKObject *> m_Saved;
    bool m_Numbering = false;
    mutable std::vector<CK_ID> m_Numbered;
};

// How a composition text is loaded (CKContext::LoadFromText is the plain case).
struct CKLoadOptions {
    CKDWORD flags = 0;
    // Animation files: only keyed and object animations, whose tracks name the
    // body parts of this character; the objects join no level.
    CKCharacter *character = nullptr;
    bool animationsOnly = false;
};
CKERROR CKLoadCompositionText(CKContext *context, std::string_view text, const CKLoadOptions &options,
                              std::vector<CKObject *> *loaded, std::string *error);

// Limits that keep a hostile file from exhausting memory or the stack.
inline constexpr std::size_t kCompositionMaxBytes = 64u << 20;
inline constexpr int kCompositionMaxDepth = 64;
inline constexpr std::size_t kCompositionMaxObjects = 1u << 20;
