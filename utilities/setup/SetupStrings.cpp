/*
 * Holds the utility's texts in a single switch, so looking one up needs no resource file and no
 * set-up beforehand. Some entries are finished messages, others are patterns that the setup flow
 * fills with numbers through Format. The numbers are the contract with the callers: changing one
 * means changing each LoadResString call that uses it.
 */
#include "SetupStrings.h"

namespace setup {

std::string LoadResString(int id) {
    switch (id) {
    case 1:
        return "1 instance of Vistrel is currently opened. If you click \"Yes\" button, SETUP will try to "
               "close it "
               "without saving any editing work you may have done. \n\nContinue installation?";
    case 2:
        return "Vistrel Setup";
    case 3:
        return "Setup of Vistrel aborted. Please close other instances of VTQ manually, saving any editing "
               "work you "
               "have done in them, then restart this setup program.";
    // Takes one integer, the number of other copies; entry 1 is the wording for exactly one.
    case 4:
        return "%d instances of Vistrel are currently opened. ff you click \"Yes\" button, SETUP will try to "
               "close "
               "them without saving any editing work you may have done. \n\nContinue installation?";
    case 6:
        return "This will completely uninstall Vistrel 5.\nDo you want to continue?";
    case 7:
        return "Please accept the License Agreement";
    case 8:
        return "&Finish >";
    case 9:
        return "Vistrel 5 has been successfully installed.";
    case 10:
        return "Press the Finish button to exit this installation.";
    case 11:
        return "Do you really want to cancel Vistrel 5 setup?";
    case 12:
        return "Select the folder where where Vistrel 5 should be installed.";
    case 13:
        return "You have entered and invalid folder name. Please correct.\nIf you want to create a new "
               "folder, "
               "select its parent folder in the list and click \"Make New Foilder\" button.";
    case 14:
        return "Vistrel ver. 5 can not be installed into the same folder where the old version 4.xx is "
               "installed. "
               "Please select a different folder.";
    // Also the default program group. The uninstaller looks for a group folder of this same name,
    // so the two texts must stay equal.
    case 15:
        return "Vistrel 5";
    case 16:
        return "Vistrel v. %d.%02d.%02d.%02d is already installed on this machine. You are trying to install "
               "an "
               "older version %d.%02d.%02d.%02d .\n\nDo you still want to continue?";
    // Takes the four parts of the installed version; used when both versions are equal.
    case 17:
        return "Vistrel ver. %d.%02d.%02d.%02d is already installed on this machine.\n\nWould you like to "
               "run this "
               "setup again to select different options or repair the files?";
    case 18:
        return "This setup files are damaged, installation aborted.\n\nPlease download Vistrel 5 again from "
               "the "
               "Carvello web site and re-try the setup.";
    case 19:
        return "This folder already contains a previous copy of Vistrel 5. To upgrade or re-install that "
               "copy, "
               "please do not change the destination folder.";
    case 20:
        return "Vistrel 5 has been completely uninstalled from this computer.";
    case 101:
        return "Vistrel 5 Help";
    case 102:
        return "Read about Vistrel 5";
    case 104:
        return "Uninstall Vistrel 5";
    // The caption of the version question and of the uninstaller's messages, while entry 2 heads
    // the questions about running copies.
    case 57344:
        return "Vistrel 5 Setup";
    // An unknown number gives a blank text and no error.
    default:
        return "";
    }
}

} // namespace setup
