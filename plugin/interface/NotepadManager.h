#pragma once
// The notepad: the panel "NotepadGroup" that lists the concepts the heroine
// knows. During a dialogue it is the player's menu of questions: it starts
// dialogues for the StartDialog block, shows itself whenever the dialogue
// waits for a choice, plays the concept clicked and closes the dialogue when
// the player leaves it.

#include <memory>
#include <string>
#include <vector>

class CInterfaceObject;
class CObjectGroup;
class DialogBase;

class CNotepadManager {
public:
    CNotepadManager();
    ~CNotepadManager();
    CNotepadManager(const CNotepadManager &) = delete;
    CNotepadManager &operator=(const CNotepadManager &) = delete;

    void Init();
    void Process();
    // Removes the panel and deletes the dialogue it holds.
    void OnCKReset();
    // Loads "Data\dialogs\<name>.dlg" and starts it; refused while a
    // dialogue runs.
    void StartDialog(const char *name);
    void Show(bool show);
    bool IsVisible() const;
    // Removes the inventory's fading notice of a new concept.
    void ClearNotice();

    const DialogBase *GetDialog() const { return m_Dialog.get(); }
    int GetLineCount() const { return m_LineCount; }
    // Where the click behaviours write: "Back" and the concept lines.
    int *GetCloseRequestPtr() { return &m_CloseRequest; }
    int *GetChosenConceptPtr() { return &m_ChosenConcept; }

private:
    void Rebuild();
    void RemoveLines();
    void AddLine(const std::string &baseName, int row, int y, bool inDialogue, bool offered);
    void SetActive(bool active);
    void Close();
    static void CloseBoardForTalk();

    CObjectGroup *m_Group = nullptr;
    std::unique_ptr<DialogBase> m_Dialog;
    int m_LineCount = 0;
    int m_CloseRequest = 0;
    int m_ChosenConcept = -1;
    bool m_ConceptPlayed = false;
    // The line widgets of the last rebuild: only these go at the next one.
    std::vector<CInterfaceObject *> m_Lines;
};

extern CNotepadManager g_NotepadManager;
