// Behaviours in compositions: reading a behaviour's entry (prototype,
// parameters, graph) in the passes of a composition load, and writing it
// back; with the constructor and destructor, which need the file data's type.
#include "engine/CKBehavior.h"

#include "engine/CKBeObject.h"
#include "engine/CKBehaviorManager.h"
#include "engine/CKComposition.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKParameter.h"
#include "engine/CKPluginManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>

using nlohmann::json;

// Holds what LoadData learns from the entry until the behaviour has live inputs, outputs and
// parameters. LoadData makes it and ResolveData drops it at its end, so outside a load m_File is
// null. With proto set, the two name lists stay empty, because a block takes its names from the
// prototype.
struct CKBehavior::FileData {
    CKBehaviorPrototype *proto = nullptr;
    // Taken from the block's declaration, not from the entry; PrepareFromFile copies it to
    // m_Version.
    CKDWORD version = 0;
    std::vector<std::string> inputs, outputs; // graphs without a prototype
    // Set by the first PrepareFromFile call, so that a behaviour already prepared at another's
    // request does not get its inputs and outputs twice.
    bool prepared = false;
};

CKBehavior::CKBehavior(CKContext *context) : CKObject(context) {}
CKBehavior::~CKBehavior() = default;

// Gives the number of inputs the behaviour will have once prepared. CheckData needs it while
// nothing is built yet, so link indices are held against the prototype or the names read; without
// file data the live count answers.
int CKBehavior::FileInputCount() const {
    if (!m_File)
        return GetInputCount();
    return m_File->proto ? int(m_File->proto->GetInputs().size()) : int(m_File->inputs.size());
}

// Makes the same choice for outputs: the live count without file data, else the prototype's list,
// else the names read.
int CKBehavior::FileOutputCount() const {
    if (!m_File)
        return GetOutputCount();
    return m_File->proto ? int(m_File->proto->GetOutputs().size()) : int(m_File->outputs.size());
}

namespace {

// Tells a message's name from its number by the first character that is not a space or tab:
// "OnClick" is a name, " 42" is not, since it starts with a digit. Empty or blank text is no name
// either and goes on to the ordinary parse in CheckValue.
bool IsMessageName(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    return first != std::string_view::npos && !(text[first] >= '0' && text[first] <= '9');
}

// One value of "params" or "locals" against its parameter type.
bool CheckValue(const json &v, const CKParameterTypeDesc *type, const char *key, std::size_t i,
                CKCompositionReader &reader) {
    // Null stands for "no value given": ApplyValues skips it, so the parameter keeps the value it
    // was created with. It passes even when the type is unknown.
    if (v.is_null())
        return true;
    if (!type)
        return reader.Fail(std::string("\"") + key + "\" " + std::to_string(i) + " has an unknown type");
    if (v.is_object() && v.contains("source")) {
        // Another behaviour's output parameter: [behaviour id, output parameter index].
        const json &src = v["source"];
        // Only the form is checked here, and the index only for being negative. Whether that
        // output parameter exists and has a fitting type waits for CheckData, which needs the
        // other behaviour's prototype.
        if (std::string_view(key) != "params" || !src.is_array() || src.size() != 2 ||
            !src[1].is_number_integer() || src[1].get<std::int64_t>() < 0)
            return reader.Fail(std::string("\"") + key + "\" " + std::to_string(i) +
                               ": a source is [behaviour, output parameter] and only for inputs");
        // Null is refused separately, because a source without a behaviour has no meaning, while a
        // null value or object elsewhere can mean "none".
        if (!reader.CheckRef(src[0], CKCID_BEHAVIOR, "source") || src[0].is_null())
            return reader.Fail("a source must name a behaviour of the file");
        return true;
    }
    if (v.is_object()) {
        auto ref = v.find("object");
        if (type->kind != CKParameterKind::Object || ref == v.end())
            return reader.Fail(std::string("\"") + key + "\" " + std::to_string(i) +
                               ": not an object parameter");
        return reader.CheckRef(*ref, type->cid, key);
    }
    // A message may be named, as block defaults name theirs ("OnClick"): the
    // context's message manager numbers the name when the value is applied.
    if (type->guid == CKPGUID_MESSAGE && v.is_string() && IsMessageName(v.get<std::string>()))
        return true;
    // This is a trial parse: the bytes are thrown away, and ApplyValues later hands the same text
    // to SetStringValue. A text that does not fit thus fails the load before this behaviour's
    // parameters are built.
    std::vector<CKBYTE> bytes;
    if (!v.is_string() || !CKParseParameterText(*type, v.get<std::string>(), bytes))
        return reader.Fail(std::string("\"") + key + "\" " + std::to_string(i) +
                           ": value does not fit type " + type->name);
    return true;
}

// The type of an input parameter that a block adds to its prototype's (a
// block with variable inputs, such as a morpher with a mesh count): its entry
// is {"name", "type": [a, b], "value" or "source"}.
std::optional<CKGUID> AddedParameterType(const json &v) {
    // An entry of the wrong form gives an empty result. CheckData and ResolveData dereference the
    // result without a test, relying on CheckValues having refused such entries during LoadData.
    if (!v.is_object() || !v.contains("name") || !v["name"].is_string())
        return std::nullopt;
    auto type = v.find("type");
    // The range is tested on the 64-bit numbers before they are narrowed; 4294967296 would
    // otherwise become 0 and name a different type.
    if (type == v.end() || !type->is_array() || type->size() != 2 || !(*type)[0].is_number_unsigned() ||
        !(*type)[1].is_number_unsigned() || (*type)[0].get<std::uint64_t>() > 0xFFFFFFFFu ||
        (*type)[1].get<std::uint64_t>() > 0xFFFFFFFFu)
        return std::nullopt;
    return CKGUID(CKDWORD((*type)[0].get<std::uint64_t>()), CKDWORD((*type)[1].get<std::uint64_t>()));
}

// The value part of an added parameter's entry, in the form of a declared one's.
json AddedParameterValue(const json &v) {
    if (auto src = v.find("source"); src != v.end())
        return json{{"source", *src}};
    // Without a "value" the result is null, which CheckValue accepts and ApplyValues skips.
    return v.value("value", json());
}

// Most input parameters a block may add to its prototype's in a file.
constexpr std::size_t kMaxAddedParameters = 256;

bool CheckValues(const json &entry, const char *key, const std::vector<CKParameterDeclaration> &decls,
                 bool mayAdd, CKCompositionReader &reader) {
    auto it = entry.find(key);
    if (it == entry.end())
        return true;
    // With 3 declared inputs and additions allowed, the list may hold up to 3 + 256 = 259 entries.
    // A shorter list is fine too: parameters past its end keep their defaults.
    const std::size_t most = decls.size() + (mayAdd ? kMaxAddedParameters : 0);
    if (!it->is_array() || it->size() > most)
        return reader.Fail(std::string("\"") + key + "\" must be a list of at most " + std::to_string(most) +
                           " values");
    for (std::size_t i = 0; i < it->size(); ++i) {
        const json &v = (*it)[i];
        // Position decides the form. With 3 declared inputs and 5 entries, 0 to 2 are plain values
        // checked against the declared types, while 3 and 4 must bring their own name and type.
        if (i < decls.size()) {
            if (!CheckValue(v, CKGetParameterType(decls[i].type), key, i, reader))
                return false;
            continue;
        }
        const std::optional<CKGUID> type = AddedParameterType(v);
        if (!type || !CKGetParameterType(*type))
            return reader.Fail(std::string("\"") + key + "\" " + std::to_string(i) +
                               ": an added parameter needs a \"name\" and a known \"type\"");
        // AddedParameterValue would take the source and silently drop the value, so an entry with
        // both is refused.
        if (v.contains("source") && v.contains("value"))
            return reader.Fail(std::string("\"") + key + "\" " + std::to_string(i) +
                               ": an added parameter has a \"value\" or a \"source\", not both");
        if (!CheckValue(AddedParameterValue(v), CKGetParameterType(*type), key, i, reader))
            return false;
    }
    return true;
}

bool ReadNames(const json &entry, const char *key, std::vector<std::string> &out,
               CKCompositionReader &reader) {
    auto it = entry.find(key);
    // A missing key leaves the list empty, so a graph may have no inputs or no outputs.
    if (it == entry.end())
        return true;
    if (!it->is_array() || it->size() > 1024)
        return reader.Fail(std::string("\"") + key + "\" must be a list of names");
    for (const auto &n : *it) {
        if (!n.is_string())
            return reader.Fail(std::string("\"") + key + "\" must be a list of names");
        out.push_back(n.get<std::string>());
    }
    return true;
}

// Sets the values that CheckValues has accepted, so the forms are not tested again. Entries from
// index "declared" on are unwrapped by AddedParameterValue first; the call for locals passes
// SIZE_MAX, since locals are always plain values.
void ApplyValues(const json &entry, const char *key, CKBehavior *b, bool locals, std::size_t declared,
                 CKCompositionReader &reader) {
    auto it = entry.find(key);
    if (it == entry.end())
        return;
    for (std::size_t i = 0; i < it->size(); ++i) {
        const json v = i < declared ? (*it)[i] : AddedParameterValue((*it)[i]);
        CKParameter *p = locals ? static_cast<CKParameter *>(b->GetLocalParameter(int(i)))
                                : static_cast<CKParameter *>(b->GetInputParameter(int(i)));
        // Sources are left to ResolveData, which connects them once the other behaviour has its
        // output parameters.
        if (!p || v.is_null() || (v.is_object() && v.contains("source")))
            continue;
        if (v.is_object())
            p->SetValueObject(reader.Resolve(v["object"]));
        else
            p->SetStringValue(v.get<std::string>());
    }
}

// A graph's own local parameters: [{"name", "type": [a, b], "value"}], the
// value a text or {"object": id}.
bool CheckVariables(const json &entry, CKCompositionReader &reader) {
    auto it = entry.find("variables");
    if (it == entry.end())
        return true;
    if (!it->is_array())
        return reader.Fail("\"variables\" must be a list");
    for (const json &v : *it) {
        const auto type = v.is_object() ? v.find("type") : v.end();
        if (!v.is_object() || !v.contains("name") || !v["name"].is_string() || type == v.end() ||
            !type->is_array() || type->size() != 2 || !(*type)[0].is_number_unsigned() ||
            !(*type)[1].is_number_unsigned())
            return reader.Fail("a variable needs a \"name\" and a \"type\" of two 32-bit numbers");
        const CKGUID guid(CKDWORD((*type)[0].get<std::uint64_t>()), CKDWORD((*type)[1].get<std::uint64_t>()));
        if (!CKGetParameterType(guid))
            return reader.Fail("a variable of an unknown type");
        // The value may be left out, as SaveData does for pointer and buffer types, but a null is
        // neither a text nor an object and is refused.
        if (auto value = v.find("value"); value != v.end()) {
            if (value->is_object() ? !reader.CheckRef((*value)["object"], CKCID_OBJECT, "variable")
                                   : !value->is_string())
                return reader.Fail("a variable's \"value\" is a text or an object");
        }
    }
    return true;
}

// Relies on CheckVariables having accepted the list. The index returned by CreateLocalParameter
// finds the new parameter, so the position in the list does not matter; without a "value" the
// variable keeps its initial content.
void CreateVariables(const json &entry, CKBehavior *b, CKCompositionReader &reader) {
    auto it = entry.find("variables");
    if (it == entry.end())
        return;
    for (const json &v : *it) {
        const json &type = v["type"];
        const CKGUID guid(CKDWORD(type[0].get<std::uint64_t>()), CKDWORD(type[1].get<std::uint64_t>()));
        const int index = b->CreateLocalParameter(v["name"].get<std::string>().c_str(), guid);
        CKParameter *p = b->GetLocalParameter(index);
        auto value = v.find("value");
        if (!p || value == v.end())
            continue;
        if (value->is_object())
            p->SetValueObject(reader.Resolve((*value)["object"]));
        else
            p->SetStringValue(value->get<std::string>());
    }
}

} // namespace

bool CKBehavior::LoadData(const json &entry, CKCompositionReader &reader) {
    // Starts the load with fresh file data. This pass checks the entry by itself and records what
    // it found; it creates no inputs, outputs or parameters, because other behaviours may not have
    // been read yet.
    m_File = std::make_unique<FileData>();
    bool script = false;
    int priority = 0;
    if (!reader.ReadBool(entry, "script", script) || !reader.ReadInt(entry, "priority", priority))
        return false;
    if (script)
        m_Flags |= CKBEHAVIOR_SCRIPT;
    m_Priority = priority;
    if (auto g = entry.find("guid"); g != entry.end()) {
        if (!g->is_array() || g->size() != 2 || !(*g)[0].is_number_unsigned() ||
            !(*g)[1].is_number_unsigned() || (*g)[0].get<std::uint64_t>() > 0xFFFFFFFFu ||
            (*g)[1].get<std::uint64_t>() > 0xFFFFFFFFu)
            return reader.Fail("\"guid\" must be two 32-bit numbers");
        const CKGUID guid(CKDWORD((*g)[0].get<std::uint64_t>()), CKDWORD((*g)[1].get<std::uint64_t>()));
        CKObjectDeclaration *decl = CKGetPluginManager()->GetDeclarationByGuid(guid);
        // GetProto builds the prototype on first use and keeps giving null if that failed, so a
        // block whose creation failed is reported just like an unknown guid.
        if (!decl || !decl->GetProto()) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "no block 0x%08x,0x%08x", guid.d1, guid.d2);
            return reader.Fail(buf);
        }
        m_File->proto = decl->GetProto();
        m_File->version = decl->GetVersion();
        // Only a prototype with this flag may get more inputs than it declares; locals can never
        // be added, hence the false in the second call.
        const bool mayAdd = (m_File->proto->GetBehaviorFlags() & CKBEHAVIOR_VARIABLEPARAMETERINPUTS) != 0;
        if (!CheckValues(entry, "params", m_File->proto->GetInParameters(), mayAdd, reader) ||
            !CheckValues(entry, "locals", m_File->proto->GetLocalParameters(), false, reader))
            return false;
        // An entry is either a block, shaped by its prototype, or a graph, shaped by its own
        // lists. The branch below refuses the opposite mix.
        if (entry.contains("behaviors") || entry.contains("inputs") || entry.contains("outputs"))
            return reader.Fail("a block has no \"behaviors\", \"inputs\" or \"outputs\" of its own");
    } else {
        if (!ReadNames(entry, "inputs", m_File->inputs, reader) ||
            !ReadNames(entry, "outputs", m_File->outputs, reader))
            return false;
        if (entry.contains("params") || entry.contains("locals"))
            return reader.Fail("only blocks have \"params\" and \"locals\"");
        if (!CheckVariables(entry, reader))
            return false;
    }
    if (auto o = entry.find("owner"); o != entry.end()) {
        if (!script)
            return reader.Fail("only a script has an \"owner\"");
        if (!reader.CheckRef(*o, CKCID_BEOBJECT, "owner"))
            return false;
    }
    if (auto t = entry.find("target"); t != entry.end()) {
        // The flag comes from the prototype, so a graph, which has none, can never name a target.
        if (!m_File->proto || !(m_File->proto->GetBehaviorFlags() & CKBEHAVIOR_TARGETABLE))
            return reader.Fail("\"target\" on a behaviour that takes none");
        if (!reader.CheckRef(*t, CKCID_BEOBJECT, "target"))
            return false;
    }
    if (auto s = entry.find("behaviors"); s != entry.end()) {
        if (!s->is_array())
            return reader.Fail("\"behaviors\" must be a list of object ids");
        for (const auto &r : *s)
            if (!reader.CheckRef(r, CKCID_BEHAVIOR, "behaviors") || r.is_null())
                return reader.Fail("\"behaviors\" must be a list of behaviour ids");
    }
    // Only the outer form is checked here. The links themselves need the input and output counts
    // of other behaviours, so CheckData goes through them.
    if (auto l = entry.find("links"); l != entry.end() && !l->is_array())
        return reader.Fail("\"links\" must be a list");
    return true;
}

// Checks what depends on other behaviours. It reads their m_File, so their LoadData must have run
// and their ResolveData must not: a source behaviour without file data counts as having no output
// parameters and fails the load.
bool CKBehavior::CheckData(const json &entry, CKCompositionReader &reader) {
    // Parameter sources: an existing output parameter of the same type.
    if (auto ps = entry.find("params"); ps != entry.end() && m_File && m_File->proto)
        for (std::size_t i = 0; i < ps->size(); ++i) {
            const json &v = (*ps)[i];
            if (!v.is_object() || !v.contains("source"))
                continue;
            auto *b = static_cast<CKBehavior *>(reader.Resolve(v["source"][0]));
            const auto index = v["source"][1].get<std::int64_t>();
            const CKBehaviorPrototype *sp = b && b->m_File ? b->m_File->proto : nullptr;
            // A graph has no prototype and so cannot be a source. With two output parameters,
            // indices 0 and 1 pass and 2 fails; negative ones were refused by CheckValue.
            if (!sp || index >= std::int64_t(sp->GetOutParameters().size()))
                return reader.Fail("a parameter source names no output parameter");
            const CKGUID from = sp->GetOutParameters()[std::size_t(index)].type;
            const auto &declared = m_File->proto->GetInParameters();
            // Inputs past the prototype's list take their type from their own entry.
            const CKGUID to = i < declared.size() ? declared[i].type : *AddedParameterType(v);
            const CKParameterTypeDesc *ft = CKGetParameterType(from), *tt = CKGetParameterType(to);
            // Types must match exactly, except that one object type may feed another, whatever
            // class each of them asks for.
            const bool objects =
                ft && tt && ft->kind == CKParameterKind::Object && tt->kind == CKParameterKind::Object;
            if (from != to && !objects)
                return reader.Fail("a parameter source has another type");
        }
    // Sub-behaviours: not scripts, in one graph only, not this one.
    std::vector<const CKObject *> subs;
    if (auto s = entry.find("behaviors"); s != entry.end())
        for (const auto &r : *s) {
            auto *b = static_cast<CKBehavior *>(reader.Resolve(r));
            if (b == this || b->IsScript() || std::find(subs.begin(), subs.end(), b) != subs.end())
                return reader.Fail("\"behaviors\" lists a script, itself or a behaviour twice");
            subs.push_back(b);
        }
    auto l = entry.find("links");
    if (l == entry.end())
        return true;
    for (const auto &link : *l) {
        // Calling find on something that is not an object gives end(), so the lookups may come
        // before the is_object test.
        auto from = link.find("from"), to = link.find("to");
        if (!link.is_object() || from == link.end() || to == link.end() || !from->is_array() ||
            !to->is_array() || from->size() != 2 || to->size() != 2 || !(*from)[1].is_number_integer() ||
            !(*to)[1].is_number_integer())
            return reader.Fail("a link needs \"from\": [behaviour, output] and \"to\": [behaviour, input]");
        int delay = 0;
        if (!reader.ReadInt(link, "delay", delay))
            return false;
        if (delay < 0 || delay > 100000)
            return reader.Fail("a link delay must be between 0 and 100000 frames");
        if (!reader.CheckRef((*from)[0], CKCID_BEHAVIOR, "from") ||
            !reader.CheckRef((*to)[0], CKCID_BEHAVIOR, "to"))
            return false;
        auto *a = static_cast<CKBehavior *>(reader.Resolve((*from)[0]));
        auto *b = static_cast<CKBehavior *>(reader.Resolve((*to)[0]));
        const auto fi = (*from)[1].get<std::int64_t>(), ti = (*to)[1].get<std::int64_t>();
        // Seen from inside the graph, its own inputs are where signals start and its own outputs
        // are where they end, so the counts swap for "this". In a graph with one input, a link
        // from [graph, 0] is valid and one from [graph, 1] is not. Any other end must be listed in
        // "behaviors".
        const bool fromOk = a && ((a == this && fi >= 0 && fi < FileInputCount()) ||
                                  (a != this && std::find(subs.begin(), subs.end(), a) != subs.end() &&
                                   fi >= 0 && fi < a->FileOutputCount()));
        const bool toOk = b && ((b == this && ti >= 0 && ti < FileOutputCount()) ||
                                (b != this && std::find(subs.begin(), subs.end(), b) != subs.end() &&
                                 ti >= 0 && ti < b->FileInputCount()));
        if (!fromOk || !toOk)
            return reader.Fail("a link joins behaviours or inputs and outputs that are not in this graph");
    }
    return true;
}

// Gives the behaviour its inputs and outputs, and a block also its prototype's parameters. Other
// behaviours call it from their ResolveData when they need this one, so the order in which entries
// are resolved does not matter; repeated calls, and calls after the file data is gone, do nothing.
void CKBehavior::PrepareFromFile(CKCompositionReader &reader) {
    (void)reader;
    if (!m_File || m_File->prepared)
        return;
    m_File->prepared = true;
    // The script flag set by LoadData is kept aside and put back at the end, so that it survives
    // whatever InitFromPrototype does to m_Flags.
    const CKDWORD keep = m_Flags & CKBEHAVIOR_SCRIPT;
    if (m_File->proto) {
        InitFromPrototype(m_File->proto);
        m_Version = m_File->version;
    } else {
        for (const auto &n : m_File->inputs)
            AddInput(n.c_str());
        for (const auto &n : m_File->outputs)
            AddOutput(n.c_str());
    }
    m_Flags |= keep;
}

// Builds the behaviour from an entry that LoadData and CheckData have accepted, and therefore does
// not test the forms again. The order matters: parameters exist before values are set,
// sub-behaviours are added before links, and the owner gets the script last, when it is complete.
void CKBehavior::ResolveData(const json &entry, CKCompositionReader &reader) {
    PrepareFromFile(reader);
    const std::size_t declared = m_File->proto ? m_File->proto->GetInParameters().size() : 0;
    // Added inputs are created before ApplyValues, which looks parameters up by their position in
    // this list and would skip those not yet there.
    if (auto ps = entry.find("params"); ps != entry.end())
        for (std::size_t i = declared; i < ps->size(); ++i)
            CreateInputParameter((*ps)[i]["name"].get<std::string>().c_str(), *AddedParameterType((*ps)[i]));
    ApplyValues(entry, "params", this, false, declared, reader);
    if (auto ps = entry.find("params"); ps != entry.end())
        for (std::size_t i = 0; i < ps->size(); ++i)
            if (const json &v = (*ps)[i]; v.is_object() && v.contains("source"))
                if (auto *b = static_cast<CKBehavior *>(reader.Resolve(v["source"][0]))) {
                    // The other behaviour may come later in the load; without this it would have
                    // no output parameter to connect yet.
                    b->PrepareFromFile(reader);
                    if (CKParameter *p = GetInputParameter(int(i)))
                        p->SetDirectSource(b->GetOutputParameter(v["source"][1].get<int>()));
                }
    ApplyValues(entry, "locals", this, true, SIZE_MAX, reader);
    // Only graphs store variables; a block's locals come from its prototype and were set just
    // above.
    if (!m_ProtoGuid.IsValid())
        CreateVariables(entry, this, reader);
    if (auto t = entry.find("target"); t != entry.end())
        SetTarget(static_cast<CKBeObject *>(reader.Resolve(*t)));
    if (auto s = entry.find("behaviors"); s != entry.end())
        for (const auto &r : *s) {
            auto *b = static_cast<CKBehavior *>(reader.Resolve(r));
            // The sub-behaviour must have its inputs and outputs before the links below refer to
            // them by index.
            b->PrepareFromFile(reader);
            AddSubBehavior(b);
        }
    if (auto l = entry.find("links"); l != entry.end())
        for (const auto &link : *l) {
            int delay = link.value("delay", 0);
            AddLink(static_cast<CKBehavior *>(reader.Resolve(link["from"][0])), link["from"][1].get<int>(),
                    static_cast<CKBehavior *>(reader.Resolve(link["to"][0])), link["to"][1].get<int>(),
                    delay);
        }
    if (auto o = entry.find("owner"); o != entry.end())
        if (auto *owner = static_cast<CKBeObject *>(reader.Resolve(*o))) {
            // Attach without the attach message: a loaded script hears "load".
            m_Flags |= CKBEHAVIOR_SCRIPT;
            owner->AdoptLoadedScript(this);
        }
    // From here on FileInputCount and FileOutputCount give live counts, and PrepareFromFile
    // returns at once if another behaviour still calls it.
    m_File.reset();
}

namespace {
// [behaviour, output index] of a parameter's source when that behaviour is saved too.
json SourceRef(const CKParameter *p, const CKCompositionWriter &writer) {
    // A null result makes SaveData write the parameter's current value instead. That happens
    // without a source, when the source's owner is no behaviour or is not saved, and when the
    // source is not among that owner's output parameters.
    CKParameter *src = p ? p->GetRealSource() : nullptr;
    auto *owner = src ? CKCast<CKBehavior>(src->GetOwner(), CKCID_BEHAVIOR) : nullptr;
    if (!owner || writer.Ref(owner).is_null())
        return nullptr;
    for (int i = 0; i < owner->GetOutputParameterCount(); ++i)
        if (owner->GetOutputParameter(i) == src)
            return json{writer.Ref(owner), i};
    return nullptr;
}
} // namespace

// Writes the entry in the form LoadData accepts, leaving out what equals the default, such as a
// zero priority. A valid prototype guid selects the block form; without one, the graph's own names
// and variables are written.
void CKBehavior::SaveData(json &entry, CKCompositionWriter &writer) const {
    if (IsScript())
        entry["script"] = true;
    if (m_Priority)
        entry["priority"] = m_Priority;
    if (m_ProtoGuid.IsValid()) {
        entry["guid"] = {m_ProtoGuid.d1, m_ProtoGuid.d2};
        auto valueOf = [&](const CKParameter *p) -> json {
            // A connection goes before a value, since a connected input gets its content from the
            // source after loading too.
            if (json src = SourceRef(p, writer); !src.is_null())
                return json{{"source", src}};
            if (p && p->GetTypeDesc() && p->GetTypeDesc()->kind == CKParameterKind::Object)
                return json{{"object", writer.Ref(p->GetValueObject())}};
            if (p && p->GetTypeDesc() && p->GetTypeDesc()->kind != CKParameterKind::Pointer &&
                p->GetTypeDesc()->kind != CKParameterKind::Buffer)
                return p->GetStringValue();
            // Pointers and buffers have no text form that is saved. The null keeps their place in
            // the list, so later values stay at their index, and loading leaves the parameter
            // alone.
            return nullptr;
        };
        // Parameters beyond the prototype's carry their name and type.
        auto values = [&](const std::vector<CK_ID> &list, std::size_t declared) {
            json arr = json::array();
            for (std::size_t i = 0; i < list.size(); ++i) {
                auto *p = static_cast<CKParameter *>(m_Context->GetObject(list[i]));
                json value = valueOf(p);
                // With 2 declared inputs and 3 in the block, the list becomes two plain values
                // followed by one entry with name and type, which is the form CheckValues expects
                // from index 2 on.
                if (i < declared || !p) {
                    arr.push_back(std::move(value));
                    continue;
                }
                json added{{"name", p->Name()}, {"type", {p->GetGUID().d1, p->GetGUID().d2}}};
                if (value.is_object() && value.contains("source"))
                    added["source"] = value["source"];
                else if (!value.is_null())
                    added["value"] = std::move(value);
                arr.push_back(std::move(added));
            }
            return arr;
        };
        CKObjectDeclaration *declaration = CKGetPluginManager()->GetDeclarationByGuid(m_ProtoGuid);
        const CKBehaviorPrototype *proto = declaration ? declaration->GetProto() : nullptr;
        // When the prototype cannot be found, there is no telling which inputs were added, so
        // SIZE_MAX writes all of them as plain values.
        if (!m_InParams.empty())
            entry["params"] = values(m_InParams, proto ? proto->GetInParameters().size() : SIZE_MAX);
        if (!m_Locals.empty())
            entry["locals"] = values(m_Locals, SIZE_MAX);
        if (IsTargetable())
            if (CKParameter *t = GetTargetParameter(); t && t->GetValueObject())
                entry["target"] = writer.Ref(t->GetValueObject());
    } else {
        json in = json::array(), out = json::array();
        for (const IO &io : m_Inputs)
            in.push_back(io.name);
        for (const IO &io : m_Outputs)
            out.push_back(io.name);
        entry["inputs"] = in;
        entry["outputs"] = out;
        json variables = json::array();
        for (CK_ID id : m_Locals) {
            auto *p = static_cast<CKParameter *>(m_Context->GetObject(id));
            if (!p || !p->GetTypeDesc())
                continue;
            // Name and type are written even when no value follows, so that loading still creates
            // the variable.
            json v{{"name", p->Name()}, {"type", {p->GetGUID().d1, p->GetGUID().d2}}};
            if (p->GetTypeDesc()->kind == CKParameterKind::Object)
                v["value"] = json{{"object", writer.Ref(p->GetValueObject())}};
            else if (p->GetTypeDesc()->kind != CKParameterKind::Pointer &&
                     p->GetTypeDesc()->kind != CKParameterKind::Buffer)
                v["value"] = p->GetStringValue();
            variables.push_back(std::move(v));
        }
        if (!variables.empty())
            entry["variables"] = std::move(variables);
    }
    if (IsScript() && GetOwner())
        entry["owner"] = writer.Ref(GetOwner());
    if (!m_Subs.empty()) {
        json subs = json::array();
        for (CK_ID id : m_Subs)
            subs.push_back(writer.Ref(m_Context->GetObject(id)));
        entry["behaviors"] = subs;
    }
    if (!m_Links.empty()) {
        json links = json::array();
        // Both ends are saved as [id, index]. The graph itself can be an end, with its inputs
        // under "from" and its outputs under "to", as CheckData expects.
        for (const Link &l : m_Links) {
            json j;
            j["from"] = {writer.Ref(m_Context->GetObject(l.from)), l.fromIndex};
            j["to"] = {writer.Ref(m_Context->GetObject(l.to)), l.toIndex};
            // A missing delay is read back as 0 by ResolveData.
            if (l.delay)
                j["delay"] = l.delay;
            links.push_back(j);
        }
        entry["links"] = links;
    }
}
