/*
 * Turns composition text (JSON) into context objects and back. Loading runs in two phases: entries
 * are checked, built and given their data while a local list owns them, then the context adopts
 * them, references are resolved and they join a level. The reader carries state across both
 * phases: a map from file id to class and object, and the first error met. Saving goes the other
 * way: behaviours are notified, the objects to write are fixed, and then each one fills its own
 * entry, with the writer deciding how references appear.
 */
#include "engine/CKComposition.h"

#include "engine/CKBehavior.h"
#include "engine/CKClass.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKObject.h"
#include "os/Files.h"
#include "os/Paths.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

using nlohmann::json;

// Keeps the first message, which is closest to the cause. It returns false so that a caller can
// report and fail in one return statement.
bool CKCompositionReader::Fail(const std::string &message) {
    if (m_Error.empty())
        m_Error = message;
    return false;
}

namespace {
// The pointer leads into the entry itself, so it is valid only while the parsed document lives and
// is not changed.
const json *Field(const json &entry, const char *key) {
    auto it = entry.find(key);
    return it == entry.end() ? nullptr : &*it;
}
} // namespace

// An absent optional key counts as success and leaves out untouched, so the caller sets its
// default beforehand. A key that is present with the wrong type fails even when it is optional.
// The other Read functions follow the same rule.
bool CKCompositionReader::ReadString(const json &entry, const char *key, std::string &out, bool required) {
    const json *f = Field(entry, key);
    if (!f)
        return !required || Fail(std::string("missing \"") + key + "\"");
    if (!f->is_string())
        return Fail(std::string("\"") + key + "\" must be a text");
    out = f->get<std::string>();
    return true;
}

bool CKCompositionReader::ReadInt(const json &entry, const char *key, int &out, bool required) {
    const json *f = Field(entry, key);
    if (!f)
        return !required || Fail(std::string("missing \"") + key + "\"");
    if (!f->is_number_integer())
        return Fail(std::string("\"") + key + "\" must be an integer");
    // Read as 64 bits first so that the range test sees the real number: 3000000000 is refused
    // here instead of wrapping to a negative int.
    const auto v = f->get<std::int64_t>();
    if (v < INT32_MIN || v > INT32_MAX)
        return Fail(std::string("\"") + key + "\" is out of range");
    out = int(v);
    return true;
}

bool CKCompositionReader::ReadFloat(const json &entry, const char *key, float &out, bool required) {
    const json *f = Field(entry, key);
    if (!f)
        return !required || Fail(std::string("missing \"") + key + "\"");
    if (!AsFiniteFloat(*f, out))
        return Fail(std::string("\"") + key + "\" must be a number");
    return true;
}

// Writes out only on success, so a refused value leaves the caller's number as it was.
bool CKCompositionReader::AsFiniteFloat(const json &value, float &out) {
    if (!value.is_number())
        return false;
    // Tested after narrowing to float, because a number such as 1e39 is finite as a double but too
    // large for a float.
    const float v = value.get<float>();
    if (!std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool CKCompositionReader::ReadBool(const json &entry, const char *key, bool &out, bool required) {
    const json *f = Field(entry, key);
    if (!f)
        return !required || Fail(std::string("missing \"") + key + "\"");
    // Strict on type: 0 and 1 are refused, not converted.
    if (!f->is_boolean())
        return Fail(std::string("\"") + key + "\" must be true or false");
    out = f->get<bool>();
    return true;
}

bool CKCompositionReader::ReadFloats(const json &entry, const char *key, float *out, int count,
                                     bool required) {
    const json *f = Field(entry, key);
    if (!f)
        return !required || Fail(std::string("missing \"") + key + "\"");
    if (!f->is_array() || int(f->size()) != count)
        return Fail(std::string("\"") + key + "\" must be a list of " + std::to_string(count) + " numbers");
    // Values go straight into out, so a bad third element fails with the first two already
    // overwritten.
    for (int i = 0; i < count; ++i) {
        if (!AsFiniteFloat((*f)[std::size_t(i)], out[i]))
            return Fail(std::string("\"") + key + "\" must be a list of numbers");
    }
    return true;
}

// Needs only the declared class, not the object, so a reference can be checked whatever the order
// of the entries. Null passes as "no reference"; a derived class passes where its base is asked
// for.
bool CKCompositionReader::CheckRef(const json &value, CK_CLASSID cid, const char *what) {
    if (value.is_null())
        return true;
    if (!value.is_number_integer())
        return Fail(std::string("\"") + what + "\" must be an object id");
    auto it = m_Objects.find(value.get<std::int64_t>());
    if (it == m_Objects.end())
        return Fail(std::string("\"") + what + "\" names no object of the file");
    if (!CKIsChildClassOf(it->second.cid, cid))
        return Fail(std::string("\"") + what + "\" names an object of the wrong class");
    return true;
}

// Null covers three cases: the value is no integer, the id is unknown, or the id is declared but
// its object is not there yet.
CKObject *CKCompositionReader::Resolve(const json &value) const {
    if (!value.is_number_integer())
        return nullptr;
    auto it = m_Objects.find(value.get<std::int64_t>());
    return it == m_Objects.end() ? nullptr : it->second.object;
}

CK_CLASSID CKCompositionReader::GetRefClass(const json &value) const {
    if (!value.is_number_integer())
        return 0;
    auto it = m_Objects.find(value.get<std::int64_t>());
    return it == m_Objects.end() ? 0 : it->second.cid;
}

// Called twice for an entry during a load: first with a null object to announce the class, then
// with the built object, which replaces the first record.
void CKCompositionReader::DeclareFileObject(std::int64_t fileId, CK_CLASSID cid, CKObject *object) {
    m_Objects[fileId] = Entry{cid, object};
}

// Changes the object and keeps the class, so the id must have been declared before; an unknown id
// would get a new record without its class.
void CKCompositionReader::SetCreated(std::int64_t fileId, CKObject *object) {
    m_Objects[fileId].object = object;
}

json CKCompositionWriter::Ref(const CKObject *object) const {
    if (!object)
        return nullptr;
    if (m_Numbering) {
        // Numbers follow the order of first mention, from 1: references to A, B, A give 1, 2, 1.
        auto it = std::find(m_Numbered.begin(), m_Numbered.end(), object->GetID());
        if (it == m_Numbered.end())
            it = m_Numbered.insert(m_Numbered.end(), object->GetID());
        return std::int64_t(it - m_Numbered.begin()) + 1;
    }
    // Outside numbering mode, an object that is not part of the save is written as null, so the
    // file does not name an id it lacks.
    for (const CKObject *o : m_Saved)
        if (o == object)
            return object->GetID();
    return nullptr;
}

// ---- Loading and saving -------------------------------------------------------

namespace {

// Owns the object until the context adopts it, so an early return frees whatever was built. The
// entry pointer leads into the JSON document, which must outlive this record.
struct Parsed {
    std::int64_t fileId;
    const CKClassDesc *desc;
    std::string name;
    bool dynamic;
    std::unique_ptr<CKObject> object;
    const json *entry;
};

// The objects join the current level (a new one when there is none and the
// file brings none); loaded behaviours hear "load".
void JoinLevel(CKContext *context, const std::vector<CKObject *> &created, bool asDynamic) {
    // The current level wins over one in the file; failing that, the first level among the created
    // objects is taken.
    CKLevel *level = context->GetCurrentLevel();
    for (CKObject *o : created)
        if (!level && o->GetClassID() == CKCID_LEVEL)
            level = static_cast<CKLevel *>(o);
    if (!level)
        level = static_cast<CKLevel *>(context->CreateObject(
            CKCID_LEVEL, "Level", asDynamic ? CKDWORD(CK_OBJECTCREATION_DYNAMIC) : CKDWORD(0)));
    if (!context->GetCurrentLevel())
        context->SetCurrentLevel(level);
    for (CKObject *o : created) {
        const CK_CLASSID c = o->GetClassID();
        if (c == CKCID_LEVEL || c == CKCID_SCENE ||
            (c == CKCID_BEHAVIOR && !static_cast<CKBehavior *>(o)->IsScript()))
            continue;
        if (c == CKCID_BEHAVIOR) // scripts come with their owner
            continue;
        level->AddObject(o);
    }
    // Scenes are added in a second pass, once the other objects are in the level. The level's own
    // scene already belongs to it and is skipped.
    for (CKObject *o : created)
        if (o->GetClassID() == CKCID_SCENE && o != level->GetLevelScene())
            level->AddScene(static_cast<CKScene *>(o));
    // Comes last, so a behaviour hears "load" when the level is complete.
    for (CKObject *o : created)
        if (o->GetClassID() == CKCID_BEHAVIOR)
            static_cast<CKBehavior *>(o)->CallCallbackFunction(CKM_BEHAVIORLOAD);
}

} // namespace

CKERROR CKContext::Load(CKSTRING fileName, std::vector<CKObject *> *loaded, CKDWORD flags,
                        std::string *error) {
    std::string dummy;
    std::string &err = error ? *error : dummy;
    err.clear();
    if (!fileName || !*fileName) {
        err = "no file name";
        return CKERR_INVALIDPARAMETER;
    }
    const auto path = os::ResolvePath(fileName);
    auto text = os::ReadTextFile(path);
    if (!text) {
        err = std::string("cannot read \"") + fileName + "\"";
        OutputToConsoleEx("Load: %s", err.c_str());
        return CKERR_INVALIDFILE;
    }
    // Passes err and not error, so the console line below has its text even when the caller asked
    // for none.
    CKERROR r = LoadFromText(*text, loaded, flags, &err);
    if (r != CK_OK)
        OutputToConsoleEx("Load \"%s\": %s", fileName, err.c_str());
    return r;
}

CKERROR CKContext::LoadFromText(std::string_view text, std::vector<CKObject *> *loaded, CKDWORD flags,
                                std::string *error) {
    CKLoadOptions options;
    options.flags = flags;
    return CKLoadCompositionText(this, text, options, loaded, error);
}

CKERROR CKLoadCompositionText(CKContext *context, std::string_view text, const CKLoadOptions &options,
                              std::vector<CKObject *> *loaded, std::string *error) {
    const CKDWORD flags = options.flags;
    std::string dummy;
    std::string &err = error ? *error : dummy;
    if (text.size() > kCompositionMaxBytes) {
        err = "file too large";
        return CKERR_INVALIDFILE;
    }
    // Depth is checked while parsing, so a deeply nested file never recurses far.
    bool tooDeep = false;
    // The last argument turns exceptions off: a syntax error gives a discarded value, tested
    // below. Once tooDeep is set, the callback refuses everything that follows.
    json doc = json::parse(
        text.begin(), text.end(),
        [&](int d, json::parse_event_t, json &) {
            if (d > kCompositionMaxDepth)
                tooDeep = true;
            return !tooDeep;
        },
        false);
    // Tested before the discarded check, since a refused document is discarded too and would get
    // the wrong message.
    if (tooDeep) {
        err = "nesting too deep";
        return CKERR_INVALIDFILE;
    }
    if (doc.is_discarded() || !doc.is_object()) {
        err = "not a composition (JSON object expected)";
        return CKERR_INVALIDFILE;
    }
    auto fmt = doc.find("format");
    if (fmt == doc.end() || !fmt->is_string() || *fmt != "morvane-composition") {
        err = "\"format\" must be \"morvane-composition\"";
        return CKERR_INVALIDFILE;
    }
    auto ver = doc.find("version");
    // The type test matters: 1.0 compares equal to 1 but is not an integer, so it is refused.
    if (ver == doc.end() || !ver->is_number_integer() || *ver != 1) {
        err = "unsupported \"version\"";
        return CKERR_INVALIDFILE;
    }
    auto objs = doc.find("objects");
    if (objs == doc.end() || !objs->is_array()) {
        err = "\"objects\" must be a list";
        return CKERR_INVALIDFILE;
    }
    if (objs->size() > kCompositionMaxObjects) {
        err = "too many objects";
        return CKERR_INVALIDFILE;
    }
    const bool asDynamic = (flags & CK_LOAD_AS_DYNAMIC_OBJECT) != 0;
    CKCompositionReader reader(context, asDynamic);
    reader.SetCharacter(options.character);

    // Phase 1: every entry is checked and built outside the context.
    std::vector<Parsed> parsed;
    parsed.reserve(objs->size());
    for (const json &e : *objs) {
        if (auto callback = context->GetLoadingCallback())
            callback(CKContext::CK_LOADING_PROGRESS);
        if (!e.is_object()) {
            err = "every object must be a JSON object";
            return CKERR_INVALIDFILE;
        }
        auto id = e.find("id");
        auto cls = e.find("class");
        if (id == e.end() || !id->is_number_integer() || cls == e.end() || !cls->is_string()) {
            err = "every object needs an integer \"id\" and a \"class\"";
            return CKERR_INVALIDFILE;
        }
        const CKClassDesc *desc = CKGetClassDescByName(cls->get<std::string>());
        // An abstract class has a null factory and is refused like an unknown name.
        if (!desc || !desc->factory) {
            err = "unknown class \"" + cls->get<std::string>() + "\"";
            return CKERR_INVALIDFILE;
        }
        if (desc->id == CKCID_PARAMETER || desc->id == CKCID_PARAMETERIN || desc->id == CKCID_PARAMETEROUT ||
            desc->id == CKCID_PARAMETERLOCAL) {
            err = "parameters are stored with their behaviour";
            return CKERR_INVALIDFILE;
        }
        if (options.animationsOnly && desc->id != CKCID_KEYEDANIMATION && desc->id != CKCID_OBJECTANIMATION) {
            err = "an animation file holds keyed and object animations only";
            return CKERR_INVALIDFILE;
        }
        const std::int64_t fileId = id->get<std::int64_t>();
        // Ids must be unique because references go by id: with 5, 7, 5 the third entry fails.
        if (reader.Resolve(*id) ||
            std::any_of(parsed.begin(), parsed.end(), [&](const Parsed &p) { return p.fileId == fileId; })) {
            err = "object id " + std::to_string(fileId) + " used twice";
            return CKERR_INVALIDFILE;
        }
        Parsed p{fileId, desc, {}, asDynamic, nullptr, &e};
        if (!reader.ReadString(e, "name", p.name)) {
            err = reader.GetError();
            return CKERR_INVALIDFILE;
        }
        parsed.push_back(std::move(p));
        reader.DeclareFileObject(fileId, desc->id, nullptr);
    }
    // All objects are built and declared before the first LoadData, so the first entry can refer
    // to the third.
    for (Parsed &p : parsed) {
        p.object = p.desc->factory(context);
        reader.DeclareFileObject(p.fileId, p.desc->id, p.object.get());
    }
    for (Parsed &p : parsed) {
        if (!p.object || !p.object->LoadData(*p.entry, reader)) {
            err = "object " + std::to_string(p.fileId) + " (\"" + p.name + "\"): " +
                  (reader.GetError().empty() ? std::string("cannot be created") : reader.GetError());
            return CKERR_INVALIDFILE; // everything built so far goes with `parsed`
        }
    }
    // A separate pass, so CheckData can rely on every object having loaded its own data.
    for (Parsed &p : parsed)
        if (!p.object->CheckData(*p.entry, reader)) {
            err = "object " + std::to_string(p.fileId) + " (\"" + p.name + "\"): " + reader.GetError();
            return CKERR_INVALIDFILE;
        }
    // Phase 2: nothing below can fail.
    std::vector<CKObject *> created;
    for (Parsed &p : parsed) {
        // Read before the move in the call below, which leaves p.object empty.
        CKDWORD f = p.object->GetObjectFlags();
        if (p.dynamic)
            f |= CK_OBJECT_DYNAMIC;
        CK_ID newId = context->AdoptObject(std::move(p.object), p.desc->id, p.name, f);
        created.push_back(context->GetObject(newId));
        // From here the file id leads to the object held by the context, which ResolveData depends
        // on.
        reader.SetCreated(p.fileId, created.back());
    }
    // Both lists have the same order, so index i pairs an object with its entry. Every object is
    // adopted before the first one resolves.
    for (std::size_t i = 0; i < parsed.size(); ++i)
        created[i]->ResolveData(*parsed[i].entry, reader);

    // Animation files skip this: no level is made or joined and no "load" is sent.
    if (!options.animationsOnly)
        JoinLevel(context, created, asDynamic);
    for (int i = 0; i < context->GetManagerCount(); ++i)
        context->GetManager(i)->PostLoad();
    // Appends; what the caller's list already held stays.
    if (loaded)
        loaded->insert(loaded->end(), created.begin(), created.end());
    return CK_OK;
}

CKERROR CKContext::Save(CKSTRING fileName, const std::vector<CKObject *> &objects) {
    if (!fileName || !*fileName)
        return CKERR_INVALIDPARAMETER;
    // The whole text is made before the file is touched.
    std::string text = SaveToText(objects);
    if (!os::WriteFileAtomic(os::ResolvePath(fileName), text))
        return CKERR_CANTWRITETOFILE;
    return CK_OK;
}

namespace {

// Parameters get no entry of their own, matching the loader, which refuses them as separate
// objects.
bool IsSavedObject(const CKObject *o) {
    return !(o->GetObjectFlags() & CK_OBJECT_NOTTOBESAVED) && !o->IsInstanceOf(CKCID_PARAMETER) &&
           o->GetClassID() != CKCID_PARAMETERIN;
}

// By id: a callback may destroy the behaviours that come after it.
void NotifySavedBehaviors(const CKContext &context, const std::vector<CK_ID> &ids, CKDWORD message) {
    for (CK_ID id : ids)
        if (CKObject *o = context.GetObject(id); o && o->GetClassID() == CKCID_BEHAVIOR)
            static_cast<CKBehavior *>(o)->CallCallbackFunction(message);
}

} // namespace

std::string CKContext::SaveToText(const std::vector<CKObject *> &objects) {
    // The save callbacks may destroy objects of the list (a pre-save drops the
    // animations nothing uses): the list is kept by id, and every callback of
    // a kind runs before the objects are read.
    std::vector<CK_ID> ids;
    for (CKObject *o : objects)
        if (o && IsSavedObject(o))
            ids.push_back(o->GetID());
    NotifySavedBehaviors(*this, ids, CKM_BEHAVIORPRESAVE);

    CKCompositionWriter writer;
    std::vector<CKObject *> list;
    // Looked up and tested again, since a pre-save callback may have destroyed an object or marked
    // it as not to be saved. Objects such a callback creates are not picked up.
    for (CK_ID id : ids) {
        CKObject *o = GetObject(id);
        if (!o || !IsSavedObject(o))
            continue;
        list.push_back(o);
        // Every object is included before the first SaveData, so references work towards later
        // objects as well as earlier ones.
        writer.Include(o);
    }
    json doc;
    doc["format"] = "morvane-composition";
    doc["version"] = 1;
    if (m_FileWriteMode != 0) {
        doc["writeMode"] = m_FileWriteMode;
        doc["compression"] = m_CompressionLevel;
    }
    json arr = json::array();
    for (CKObject *o : list) {
        json e;
        // The same id that Ref writes for this object, which is how references find their entry on
        // loading.
        e["id"] = o->GetID();
        e["class"] = CKClassIDToString(o->GetClassID());
        if (!o->Name().empty())
            e["name"] = o->Name();
        o->SaveData(e, writer);
        arr.push_back(std::move(e));
    }
    doc["objects"] = std::move(arr);
    // Sent after the last SaveData, so changes made by these callbacks do not reach the text.
    NotifySavedBehaviors(*this, ids, CKM_BEHAVIORPOSTSAVE);
    return doc.dump(1);
}
