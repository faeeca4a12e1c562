// "Z_BatchExportCMO": exports every master composition of the authoring drive
// for the player when attached to a script.

#include "plugin/authoring/AuthoringFolders.h"
#include "plugin/authoring/CompositionCleanUp.h"
#include "plugin/authoring/blocks/Blocks.h"
#include "plugin/core/BlockDeclaration.h"
#include "shared/DebugLog.h"

#include "engine/CK2dEntity.h"
#include "engine/CKAll.h"
#include "engine/CKContext.h"
#include "engine/CKTexture.h"

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr CKGUID kBatchExportGuid{0x284a0c29, 0x75ba0b9b};
constexpr CKDWORD kExportWriteMode = 12; // for the player, whole file compressed
constexpr int kExportCompression = 4;
constexpr int kBackgroundCaching = 2;
// CK_LOAD_AUTOMATICMODE makes a load settle name conflicts by the answers ExportOne gives to
// SetAutomaticLoadMode, so the run need not stop for a dialog.
constexpr CKDWORD kExportLoadFlags = CK_LOAD_AUTOMATICMODE | CK_LOAD_GEOMETRY | CK_LOAD_ANIMATION;

bool IsDigitOneToFive(char c) {
    return c >= '1' && c <= '5';
}

// Case matters and just the start of the name is tested: "A3_sky", "R1" and "SH2" match, "A6" and
// "SH9" do not, and "A10" matches because its second character is 1. A name beginning with "DY"
// matches without a digit.
bool IsBackgroundPictureName(const std::string &name) {
    if (name.size() >= 2 && (name[0] == 'A' || name[0] == 'R') && IsDigitOneToFive(name[1]))
        return true;
    if (name.starts_with("SH") && name.size() >= 3 && IsDigitOneToFive(name[2]))
        return true;
    return name.starts_with("DY");
}

// The context's save settings, put back on every way out of the export.
class SaveSettings {
public:
    // Both values are read here, so the guard has to be built before the first SetFileWriteMode or
    // SetCompressionLevel of the run.
    explicit SaveSettings(CKContext *context)
        : m_Context(context), m_Mode(context->GetFileWriteMode()), m_Level(context->GetCompressionLevel()) {}
    ~SaveSettings() {
        m_Context->SetFileWriteMode(m_Mode);
        m_Context->SetCompressionLevel(m_Level);
    }
    SaveSettings(const SaveSettings &) = delete;
    SaveSettings &operator=(const SaveSettings &) = delete;

private:
    // Borrowed: the destructor still uses it, so the context must outlive the guard.
    CKContext *m_Context;
    CKDWORD m_Mode;
    int m_Level;
};

// One master loaded, fixed and saved; false after the report that stops the run.
bool ExportOne(CKContext *context, const std::string &masterFolder, const std::string &exportFolder,
               const std::string &name) {
    const std::string source = masterFolder + name;
    const std::string destination = exportFolder + name;
    context->SetAutomaticLoadMode(CKLOAD_OK, CKLOAD_OK, CKLOAD_OK, CKLOAD_OK);
    context->OutputToConsoleEx("Loading CMO '%s'...", name.c_str());
    // Load fills this list and Save is given the same list, so the objects handed over for the
    // exported file are those that came from the master.
    std::vector<CKObject *> loaded;
    const std::optional<std::filesystem::path> sourcePath = ResolveAuthoringPath(context, source);
    if (!sourcePath || context->Load(sourcePath->string().c_str(), &loaded, kExportLoadFlags) != CK_OK) {
        Assert("Couldn't load '%s'. Stopping.", source.c_str());
        return false;
    }
    context->OutputToConsoleEx("Exporting '%s'...", name.c_str());
    // The fixes and the caching choice below work on what is loaded in the context, so they have
    // to come between Load and Save to reach the exported file.
    FixParticleSystems(context);
    context->SetFileWriteMode(kExportWriteMode);
    context->SetCompressionLevel(kExportCompression);
    SetBackgroundBitmapCaching(context);
    const std::optional<std::filesystem::path> destinationPath =
        ResolveAuthoringEntry(context, exportFolder, name);
    if (!destinationPath || context->Save(destinationPath->string().c_str(), loaded) != CK_OK) {
        Assert("Couldn't save '%s'. Stopping.", destination.c_str());
        return false;
    }
    // The pointers are dropped before ClearAll destroys the objects they point to. The emptied
    // context keeps one master's objects out of the next export.
    loaded.clear();
    context->ClearAll();
    return true;
}

} // namespace

CKERROR CreateZ_BatchExportCMOProto(CKBehaviorPrototype **prototype);
CKERROR Z_BatchExportCMOCallBack(const CKBehaviorContext &behaviorContext);
int Z_BatchExportCMOBehavior(const CKBehaviorContext &behaviorContext);

CKObjectDeclaration *FillBehaviorZ_BatchExportCMODecl() {
    return MorvaneBlockDeclaration("Z_BatchExportCMO", "Export ALL CMO", kBatchExportGuid,
                                   "Morvane/Game system", CKCID_BEOBJECT, CreateZ_BatchExportCMOProto);
}

// The caller's pointer is written on success; when no prototype can be created it is left as it
// was.
CKERROR CreateZ_BatchExportCMOProto(CKBehaviorPrototype **prototype) {
    CKBehaviorPrototype *proto = CreateCKBehaviorPrototype("BatchExportCMO");
    if (!proto)
        return CKERR_OUTOFMEMORY;
    proto->SetFlags(CK_BEHAVIORPROTOTYPE_NORMAL);
    proto->SetFunction(Z_BatchExportCMOBehavior);
    proto->SetBehaviorCallbackFct(Z_BatchExportCMOCallBack, CKCB_BEHAVIORALL);
    *prototype = proto;
    return CK_OK;
}

// Nothing to do when the block is run: the export happens in the callback, at the moment the block
// is attached.
int Z_BatchExportCMOBehavior(const CKBehaviorContext &) {
    return CKBR_OK;
}

CKERROR Z_BatchExportCMOCallBack(const CKBehaviorContext &behaviorContext) {
    if (behaviorContext.CallbackMessage != CKM_BEHAVIORATTACH || AuthoringToolsDisabled())
        return 2;
    // The first clear destroys this block and its composition: from here on
    // only locals are used.
    CKContext *const context = behaviorContext.Context;
    // The subfolder names are appended directly, so the folder returned here has to end with a
    // separator.
    const std::string cmoFolder = AuthoringFolder(context, kAuthoringCmoFolder);
    const std::string masterFolder = cmoFolder + "Master\\";
    const std::string exportFolder = cmoFolder + "Export\\";
    const SaveSettings settings(context);
    // The list is taken once, before the first load, so the loop does not depend on the block or
    // its composition.
    for (const std::string &name : ListAuthoringFiles(context, masterFolder, "*.CMO")) {
        if (name.starts_with("."))
            continue;
        // The first failure ends the run: masters exported before it stay on disk, later ones are
        // not tried, and "Done!" is not printed.
        if (!ExportOne(context, masterFolder, exportFolder, name))
            return 0;
    }
    context->OutputToConsole("Done!");
    return 2;
}

// Called from ExportOne while one master is loaded. Textures are picked by name, while sprites get
// the caching whatever they are called.
void SetBackgroundBitmapCaching(CKContext *context) {
    for (CK_ID id : context->GetObjectsListByClassID(CKCID_TEXTURE))
        if (auto *texture = static_cast<CKTexture *>(context->GetObject(id));
            texture && !texture->Name().empty() && IsBackgroundPictureName(texture->Name()))
            texture->SetSystemCaching(kBackgroundCaching);
    for (CK_ID id : context->GetObjectsListByClassID(CKCID_SPRITE))
        if (auto *sprite = static_cast<CKSprite *>(context->GetObject(id)))
            sprite->SetSystemCaching(kBackgroundCaching);
}
