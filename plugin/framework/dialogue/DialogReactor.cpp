/*
 * Defines the single dialogue reactor that the subsystems share.
 */
#include "plugin/framework/dialogue/DialogReactor.h"

CDialogReactor g_DialogReactor;

void CDialogReactor::Process() {}

void CDialogReactor::CKReset() {}

void CDialogReactor::DrawSubtitle() {}
