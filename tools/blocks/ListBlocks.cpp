// listblocks FOLDER
//
// Starts the engine, loads every plug-in of FOLDER (a game's "Dlls" folder) and
// prints each building block it registers, in registration order, as one JSON
// object a line:
//
//   {"pos": 1, "name": "Morvane2 Boot", "description": "...", "category": "...",
//    "guid": [a, b], "author_guid": [a, b], "author": "...", "version": 65536,
//    "class_id": 19, "proto_flags": 1, "behavior_flags": 0,
//    "inputs": ["Start"], "outputs": ["Ok"],
//    "in_params": [{"name": "...", "type": [a, b], "default": "..." or null}],
//    "out_params": [...], "locals": [...], "settings": [...]}
//
// GUID words are unsigned decimal numbers. A block whose prototype cannot be
// made has null flags and empty lists. Exit status 1 when the folder holds no
// plug-in.

#include "engine/CKAll.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKPluginManager.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>

namespace {

nlohmann::ordered_json Guid(CKGUID guid) {
    return nlohmann::ordered_json::array({guid.d1, guid.d2});
}

nlohmann::ordered_json Parameters(const std::vector<CKParameterDeclaration> &parameters) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const CKParameterDeclaration &parameter : parameters) {
        list.push_back(
            {{"name", parameter.name},
             {"type", Guid(parameter.type)},
             {"default", parameter.hasDefault ? nlohmann::ordered_json(parameter.defaultValue) : nullptr}});
    }
    return list;
}

nlohmann::ordered_json Describe(int position, CKObjectDeclaration &declaration) {
    nlohmann::ordered_json line = {
        {"pos", position},
        {"name", declaration.GetName()},
        {"description", declaration.GetDescription()},
        {"category", declaration.GetCategory()},
        {"guid", Guid(declaration.GetGuid())},
        {"author_guid", Guid(declaration.GetAuthorGuid())},
        {"author", declaration.GetAuthorName()},
        {"version", declaration.GetVersion()},
        {"class_id", declaration.GetCompatibleClassId()},
        {"proto_flags", nullptr},
        {"behavior_flags", nullptr},
        {"inputs", nlohmann::ordered_json::array()},
        {"outputs", nlohmann::ordered_json::array()},
        {"in_params", nlohmann::ordered_json::array()},
        {"out_params", nlohmann::ordered_json::array()},
        {"locals", nlohmann::ordered_json::array()},
        {"settings", nlohmann::ordered_json::array()},
    };
    CKBehaviorPrototype *prototype = declaration.GetProto();
    if (!prototype)
        return line;
    line["proto_flags"] = prototype->GetFlags();
    line["behavior_flags"] = prototype->GetBehaviorFlags();
    line["inputs"] = prototype->GetInputs();
    line["outputs"] = prototype->GetOutputs();
    line["in_params"] = Parameters(prototype->GetInParameters());
    line["out_params"] = Parameters(prototype->GetOutParameters());
    std::vector<CKParameterDeclaration> locals;
    std::vector<CKParameterDeclaration> settings;
    const std::vector<CKParameterDeclaration> &all = prototype->GetLocalParameters();
    for (int i = 0; i < static_cast<int>(all.size()); ++i)
        (prototype->IsSetting(i) ? settings : locals).push_back(all[static_cast<std::size_t>(i)]);
    line["locals"] = Parameters(locals);
    line["settings"] = Parameters(settings);
    return line;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: listblocks FOLDER\n");
        return 2;
    }
    CKStartUp();
    CKPluginManager *plugins = CKGetPluginManager();
    const int loaded = plugins->ParsePlugins(argv[1]);
    for (int i = 0; i < plugins->GetDeclarationCount(); ++i)
        if (CKObjectDeclaration *declaration = plugins->GetDeclaration(i))
            std::cout << Describe(i + 1, *declaration).dump() << '\n';
    CKShutdown();
    if (loaded <= 0) {
        std::fprintf(stderr, "listblocks: no plug-in in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
