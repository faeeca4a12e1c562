/*
 * Renames newly added links of a block after powers of two, using the stored count to tell new
 * from old.
 */
#include "plugin/media/LinkWeights.h"

#include "shared/DebugLog.h"

#include "engine/CKBehavior.h"

#include <string>

void NameAddedLinks(CKBehavior *behavior, bool outputs) {
    const int count = outputs ? behavior->GetOutputCount() : behavior->GetInputCount();
    int named = 0;
    behavior->GetLocalParameterValue(0, &named);
    if (count == named)
        return;
    for (int i = named; i < count; ++i) {
        if (i >= kWeightedLinks) {
            Assert("%s: link %d and those after it carry no weight (at most %d links count)",
                   behavior->GetName(), i + 1, kWeightedLinks);
            break;
        }
        // With 2 links named and a third added, i is 2 and the link is created again as "4". The
        // limit of 31 keeps the largest shift at 1 << 30, within an int.
        const std::string name = std::to_string(1 << i);
        if (outputs) {
            behavior->DeleteOutput(i);
            behavior->AddOutput(name.c_str());
        } else {
            behavior->DeleteInput(i);
            behavior->AddInput(name.c_str());
        }
    }
    behavior->SetLocalParameterValue(0, &count, sizeof count);
}
