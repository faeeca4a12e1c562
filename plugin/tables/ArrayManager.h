#pragma once
// The game's global tables: engine data arrays that the loaded composition
// holds under fixed names, filled at boot from "Data\GlobalLists.dat" and the
// string file, and read and written through the accessors below. The game's
// progress lives in their dynamic columns.
//
// Every miss is reported through Assert and gives a neutral value (-1, 0, "",
// null, or no change). Returned texts are table cells: use them at once, they
// stay valid only until the table changes.

#include "engine/CKHandle.h"

#include <cstdint>
#include <map>
#include <span>
#include <string_view>

class CKDataArray;

class CArrayManager {
public:
    // Texts of the lists loader, for the missing and damaged file reports.
    static constexpr const char *kGlobalListsPath = "Data\\GlobalLists.dat";
    // Concept rows above this are refused: a row number is an index that the
    // dialogue files use, and each one up to it becomes a row of the table.
    static constexpr std::int32_t kConceptRowLimit = 65536;

    CArrayManager() = default;
    virtual ~CArrayManager();
    CArrayManager(const CArrayManager &) = delete;
    CArrayManager &operator=(const CArrayManager &) = delete;

    // ---- Lifecycle (all on the context cached by the boot block) ----
    void Init(); // FindArrays, then GlobalArrayLoad
    void FindArrays();
    void ResetArrayPointers();
    void ClearArrays();
    void ResetGameProgress();
    std::int32_t GetDataVersion() const { return m_DataVersion; }
    // Fills the tables from "Data\GlobalLists.dat" in the working folder, once,
    // while TextArray is empty.
    void GlobalArrayLoad();
    // The same from bytes already read (the file above; the fuzz target).
    void GlobalArrayLoad(std::span<const std::uint8_t> bytes);
    // Appends TextArray rows from "Data\%sstring.dat" with the language prefix.
    void FillTextArray();

    // ---- By row index ----
    const char *GetGameStringIdFromIndex(int row);
    const char *GetGameStringTextFromIndex(int row);
    const char *GetCharacterIdFromIndex(int row);
    const char *GetConceptIdFromIndex(int row);
    int GetConceptActivityFromIndex(int row);
    int GetConceptHasBeenSaidFromIndex(int row);
    int GetConceptDialogIndex(int row);
    const char *GetExpressionIdFromIndex(int row);
    const char *GetGameStateIdFromIndex(int row);
    int GetGameStateValueFromIndex(int row);
    const char *GetItemIdFromIndex(int row);
    int GetItemStateFromIndex(int row);
    int GetItemTypeFromIndex(int row);
    int GetSceneIdFromIndex(int row);
    int GetSceneHasBeenVisitedFromIndex(int row);
    int GetSceneStateFromIndex(int row);
    const char *GetAnimIdFromIndex(int row);
    int IsAnimLoopableInternal(int row);
    const char *GetCinematicIdFromIndex(int row);
    int GetCinematicHasBeenPlayedFromIndex(int row);
    void SetConceptActivityFromIndex(int row, int activity);
    void SetConceptHasBeenSaidFromIndex(int row);

    // ---- Row of a name (-1 when missing) ----
    int GetIndexFromGameStringId(const char *id);
    int GetIndexFromCharacterId(const char *name);
    int GetIndexFromConceptId(const char *id);
    int GetIndexFromDialogId(const char *name);

    // ---- Values by name ----
    int GetGameState(const char *name);
    void SetGameState(const char *name, int value);
    int GetItemState(const char *name);
    int GetItemType(const char *name);
    void SetItemState(const char *name, int state, bool notify);
    int IsConceptActive(const char *name);
    void SetConceptActivity(const char *name, int activity);
    int GetCinematicPlayed(const char *name);
    void SetCinematicPlayed(const char *name, int value);
    const char *GetGameString(const char *id);
    void SetConceptFromSaveInternal(const char *name, int said, int activity);
    void SetCinematicFromSaveInternal(const char *name, int played);

    // ---- By scene number ----
    int IsSceneCloseUpInternal(int scene);
    // Whether the scene table has a row for the scene; silent.
    bool HasSceneRow(int scene) { return FindSceneRow(scene) >= 0; }
    int IsSceneVisitedInternal(int scene);
    void SetSceneVisitedInternal(int scene);
    int GetSceneStateInternal(int scene);
    void SetSceneStateInternal(int scene, int state);
    void SetSceneFromSaveInternal(int scene, int state, int visited);
    // "<area>.cmo" in a buffer that the next call overwrites; null for an
    // unknown scene.
    const char *GetCMOScene(int scene);
    const char *GetAreaNameForScene(int scene);
    float GetSceneNodeSize(int scene);

    // ---- Background pans ----
    int GetPanCount();
    int GetPanSceneNumber(int row);
    int GetPanLevelNumber(int row);
    int GetPanPositionX(int row);
    int GetPanPositionY(int row);
    bool IsPanBackground(int row);
    int GetPanWidth(int row);
    int GetPanHeight(int row);

    // ---- Row counts ----
    int GetConceptCount();
    int GetGameStateCount();
    int GetItemCount();
    int GetSceneCount();
    int GetCinematicCount();

    // ---- Others ----
    // 0xFFRRGGBB, or 0xFFFFFFFF for an unknown character.
    std::uint32_t GetCharacterSubtitleColor(const char *name);
    int GetIndexFromAnimId(int characterRow, const char *animName);
    void SwitchItemState(int from, int to);
    void CloseDialogConcepts(const char *dialogName);
    bool HasTalkedToInternal(int dialogRow);
    int PickVariantIndex(int key, int count);

    // Who shows the notice of an item just gained: the boot hands over the
    // inventory's (the tables sit below the interface); without one, none.
    using ItemNotice = void (*)(const char *name);
    void SetItemNotice(ItemNotice notice) { m_ItemNotice = notice; }

private:
    // Copies name lower-cased into the name buffer; false when it does not fit.
    bool SetLookupName(const char *name);
    int FindNameRow(CKDataArray *table, const char *name);
    int FindSceneRow(int scene);

    CKHandle<CKDataArray> m_GameStateArray;
    CKHandle<CKDataArray> m_PersoArray;
    CKHandle<CKDataArray> m_ConceptArray;
    CKHandle<CKDataArray> m_ItemArray;
    CKHandle<CKDataArray> m_DialogArray;
    CKHandle<CKDataArray> m_ExpressionArray;
    CKHandle<CKDataArray> m_SceneArray;
    CKHandle<CKDataArray> m_AnimDialogArray;
    CKHandle<CKDataArray> m_TextArray;
    CKHandle<CKDataArray> m_SceneNodeArray;
    CKHandle<CKDataArray> m_ScenePanArray;
    CKHandle<CKDataArray> m_AreaArray;
    CKHandle<CKDataArray> m_CinematicArray;
    std::int32_t m_DataVersion = 0;
    char m_NameBuffer[256] = {};
    std::map<int, int> m_VariantMap;
    char m_CMOBuffer[256] = {};
    ItemNotice m_ItemNotice = nullptr;
    // The last scene found missing by the close-up test, which callers make
    // every frame: reported once, not every frame.
    int m_MissingCloseUpScene = 0;
};

extern CArrayManager g_ArrayManager;
