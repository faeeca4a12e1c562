// author --plugins FOLDER [--root FOLDER] STEP...
//
// Runs the game's authoring tools without an editor. Starts the engine, loads
// the plug-ins of FOLDER (a game's "Dlls" folder), then runs the steps in order:
//
//   --load PATH            loads a composition of the authoring drive
//   --attach BLOCK         adds the block to a new script and attaches it
//   --edit BLOCK           the same, then tells it its parameters were edited
//   --in BLOCK             the same, then activates its input "In" for a frame
//   --param NAME=VALUE     sets an input parameter of the step's block
//   --setting NAME=VALUE   sets a setting (local parameter) of the step's block
//   --owner NAME           attaches the step's script to that object
//   --save PATH            saves the whole composition
//
// Paths are authoring paths ("Y:\Programmation\Cmo\Master\A.CMO" or relative
// ones), resolved inside the authoring root (--root; by default the current
// folder's "Authoring"). Values use the syntax of block defaults. The engine
// console is printed as it is written. Exit status 0 when every step ran, 1
// when one failed, 2 for a bad command line.

#include "plugin/authoring/AuthoringFolders.h"

#include "engine/CKAll.h"
#include "engine/CKBehavior.h"
#include "engine/CKBehaviorPrototype.h"
#include "engine/CKContext.h"
#include "engine/CKLevel.h"
#include "engine/CKParameter.h"
#include "engine/CKPluginManager.h"
#include "engine/CKVariableManager.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr float kFrameMs = 20.0f;

enum class StepKind { Load, Attach, Edit, In, Save };

struct Assignment {
    std::string name;
    std::string value;
};

struct Step {
    StepKind kind;
    std::string argument; // a path or a block name
    std::vector<Assignment> params;
    std::vector<Assignment> settings;
    std::string owner;
};

struct Options {
    std::string plugins;
    std::optional<std::string> root;
    std::vector<Step> steps;
};

std::optional<Assignment> ParseAssignment(std::string_view text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0)
        return std::nullopt;
    return Assignment{std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

std::optional<Options> ParseOptions(int argc, char **argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (i + 1 >= argc)
            return std::nullopt;
        const std::string value = argv[++i];
        const auto startStep = [&](StepKind kind) { options.steps.push_back({kind, value, {}, {}, {}}); };
        if (word == "--plugins") {
            options.plugins = value;
        } else if (word == "--root") {
            options.root = value;
        } else if (word == "--load") {
            startStep(StepKind::Load);
        } else if (word == "--attach") {
            startStep(StepKind::Attach);
        } else if (word == "--edit") {
            startStep(StepKind::Edit);
        } else if (word == "--in") {
            startStep(StepKind::In);
        } else if (word == "--save") {
            startStep(StepKind::Save);
        } else if (word == "--param" || word == "--setting" || word == "--owner") {
            if (options.steps.empty() || options.steps.back().kind == StepKind::Load ||
                options.steps.back().kind == StepKind::Save)
                return std::nullopt;
            Step &step = options.steps.back();
            if (word == "--owner") {
                step.owner = value;
                continue;
            }
            const std::optional<Assignment> assignment = ParseAssignment(value);
            if (!assignment)
                return std::nullopt;
            (word == "--param" ? step.params : step.settings).push_back(*assignment);
        } else {
            return std::nullopt;
        }
    }
    if (options.plugins.empty())
        return std::nullopt;
    return options;
}

void PrintConsole(CKContext &context) {
    for (const std::string &line : context.TakeConsoleLines())
        std::cout << line << '\n';
    std::cout.flush();
}

CKObjectDeclaration *FindDeclaration(const std::string &name) {
    CKPluginManager *plugins = CKGetPluginManager();
    for (int i = 0; i < plugins->GetDeclarationCount(); ++i)
        if (CKObjectDeclaration *declaration = plugins->GetDeclaration(i);
            declaration && declaration->GetName() == name)
            return declaration;
    return nullptr;
}

bool SetByName(CKBehavior *block, const Assignment &assignment, bool setting) {
    const int count = setting ? block->GetLocalParameterCount() : block->GetInputParameterCount();
    for (int i = 0; i < count; ++i) {
        CKParameter *parameter = setting ? static_cast<CKParameter *>(block->GetLocalParameter(i))
                                         : static_cast<CKParameter *>(block->GetInputParameter(i));
        if (parameter && parameter->Name() == assignment.name)
            return parameter->SetStringValue(assignment.value);
    }
    return false;
}

CKBeObject *OwnerFor(CKContext &context, const Step &step) {
    if (step.owner.empty())
        return static_cast<CKBeObject *>(context.CreateObject(CKCID_GROUP, "Author Tool Owner"));
    return dynamic_cast<CKBeObject *>(context.GetObjectByName(step.owner));
}

// The tool's script and the owner made for it go once the step is over; a
// tool that cleared the context took them already.
void RemoveTool(CKContext &context, CK_ID script, CK_ID owner, bool madeOwner) {
    if (CKObject *object = context.GetObject(script)) {
        if (auto *holder = dynamic_cast<CKBeObject *>(context.GetObject(owner)))
            holder->RemoveScript(script);
        context.DestroyObject(object);
    }
    if (madeOwner)
        context.DestroyObject(owner);
}

bool RunBlock(CKContext &context, const Step &step) {
    CKObjectDeclaration *declaration = FindDeclaration(step.argument);
    CKBehaviorPrototype *proto = declaration ? declaration->GetProto() : nullptr;
    if (!proto) {
        std::fprintf(stderr, "author: no block named '%s'\n", step.argument.c_str());
        return false;
    }
    CKBeObject *owner = OwnerFor(context, step);
    if (!owner) {
        std::fprintf(stderr, "author: no object named '%s'\n", step.owner.c_str());
        return false;
    }
    auto *script = static_cast<CKBehavior *>(context.CreateObject(CKCID_BEHAVIOR, "Author Tool Script"));
    auto *block = static_cast<CKBehavior *>(context.CreateObject(CKCID_BEHAVIOR, proto->GetName()));
    block->InitFromPrototype(proto);
    script->AddSubBehavior(block);
    for (const Assignment &param : step.params)
        if (!SetByName(block, param, false)) {
            std::fprintf(stderr, "author: %s has no parameter '%s' taking '%s'\n", step.argument.c_str(),
                         param.name.c_str(), param.value.c_str());
            return false;
        }
    for (const Assignment &setting : step.settings)
        if (!SetByName(block, setting, true)) {
            std::fprintf(stderr, "author: %s has no setting '%s' taking '%s'\n", step.argument.c_str(),
                         setting.name.c_str(), setting.value.c_str());
            return false;
        }
    const CK_ID scriptId = script->GetID();
    const CK_ID blockId = block->GetID();
    const CK_ID ownerId = owner->GetID();
    owner->AddScript(script);
    if (auto *attached = static_cast<CKBehavior *>(context.GetObject(blockId))) {
        if (step.kind == StepKind::Edit)
            attached->CallCallbackFunction(CKM_BEHAVIOREDITED);
        if (step.kind == StepKind::In && attached->GetInputCount() > 0) {
            attached->ActivateInput(0);
            attached->Execute(kFrameMs);
        }
    }
    RemoveTool(context, scriptId, ownerId, step.owner.empty());
    return true;
}

// Everything but the level and its own scene, which belong to whoever loads
// the composition.
std::vector<CKObject *> CompositionObjects(CKContext &context) {
    CKLevel *level = context.GetCurrentLevel();
    const CKScene *levelScene = level ? level->GetLevelScene() : nullptr;
    std::vector<CKObject *> objects;
    for (CKObject *object : context.GetObjectListByType(CKCID_OBJECT, true))
        if (object != level && object != levelScene)
            objects.push_back(object);
    return objects;
}

bool RunStep(CKContext &context, const Step &step) {
    switch (step.kind) {
    case StepKind::Load:
    case StepKind::Save: {
        const std::optional<std::filesystem::path> path = ResolveAuthoringPath(&context, step.argument);
        if (!path) {
            std::fprintf(stderr, "author: '%s' is outside the authoring root\n", step.argument.c_str());
            return false;
        }
        std::string error;
        const CKERROR result = step.kind == StepKind::Load
                                   ? context.Load(path->string().c_str(), nullptr, 0, &error)
                                   : context.Save(path->string().c_str(), CompositionObjects(context));
        if (result != CK_OK)
            std::fprintf(stderr, "author: cannot %s '%s' %s\n", step.kind == StepKind::Load ? "load" : "save",
                         step.argument.c_str(), error.c_str());
        return result == CK_OK;
    }
    default:
        return RunBlock(context, step);
    }
}

int Run(const Options &options) {
    CKContext context("author");
    if (options.root)
        context.GetVariableManager()->SetValue(kAuthoringRootVariable, options.root->c_str());
    context.SetCurrentLevel(static_cast<CKLevel *>(context.CreateObject(CKCID_LEVEL, "Author Level")));
    for (const Step &step : options.steps) {
        const bool ran = RunStep(context, step);
        PrintConsole(context);
        if (!ran)
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: author --plugins FOLDER [--root FOLDER] [--load PATH] "
                             "[--attach|--edit|--in BLOCK [--param N=V] [--setting N=V] [--owner NAME]] "
                             "[--save PATH] ...\n");
        return 2;
    }
    CKStartUp();
    if (CKGetPluginManager()->ParsePlugins(options->plugins) <= 0) {
        std::fprintf(stderr, "author: no plug-in in %s\n", options->plugins.c_str());
        CKShutdown();
        return 1;
    }
    const int status = Run(*options);
    CKShutdown();
    return status;
}
