// The panel's keys the host drives and reads, by key-value reading: the one list of names the host relies on.
#pragma once

#include <array>

namespace HostPanelKeys {

// On the panel.
inline constexpr const char* kOutputPopup = "outputPopup";                  ///< the output popup
inline constexpr const char* kNumberField = "textBox";                      ///< the fax-number field
inline constexpr const char* kVerifyField = "dialStrictEditCtrl";           ///< the second (verify) number field
inline constexpr const char* kAddButton = "addButton";                      ///< Add (also the picker's To button)
inline constexpr const char* kDeleteButton = "deleteButton";                ///< Delete
inline constexpr const char* kDestinationTable = "tabelView";               ///< the destination list's table
inline constexpr const char* kDestinationList = "_numArrayCtrl";            ///< the destination list's controller
inline constexpr const char* kDialRestrictButton = "dialstrictButton";      ///< the dial restriction box
inline constexpr const char* kAddressBookButton = "addressBookButton";      ///< Address Book
inline constexpr const char* kPickerController = "addressPanelController";  ///< the picker's controller, once made
inline constexpr const char* kOutputBin = "outputBin";                      ///< the chosen output's index
inline constexpr const char* kPaperFlag = "paperFlag";                      ///< the paper verdict's bits

// Answers the panel works out (read like fields, but not fields of its own).
inline constexpr const char* kA3InkModel = "isA3InkModel";         ///< the model is an A3 ink model
inline constexpr const char* kPaperFaxable = "isPaperFaxable";     ///< the job's paper can be faxed
inline constexpr const char* kFaxablePaper = "faxablePaperLimit";  ///< the largest faxable paper, ["W", "H"] points

// On the picker's controller.
inline constexpr const char* kPeoplePicker = "peoplePickerView";  ///< the list of people and their numbers
inline constexpr const char* kPickerToButton = "addButton";       ///< the picker's To button

// On a record of the destination list.
inline constexpr const char* kRecordName = "name";  ///< the destination's name
inline constexpr const char* kRecordFax = "fax";    ///< the destination's fax number

/// Every key the host reads on the panel itself.
inline constexpr std::array kPanel = {kOutputPopup,       kNumberField,      kVerifyField,     kAddButton,
                                      kDeleteButton,      kDestinationTable, kDestinationList, kDialRestrictButton,
                                      kAddressBookButton, kPickerController, kOutputBin,       kPaperFlag};
/// Every answer the host asks the panel for.
inline constexpr std::array kPanelAnswers = {kA3InkModel, kPaperFaxable, kFaxablePaper};
/// Every key the host reads on the picker's controller.
inline constexpr std::array kPicker = {kPeoplePicker, kPickerToButton};
/// Every key the host reads on a destination record.
inline constexpr std::array kRecord = {kRecordName, kRecordFax};

}  // namespace HostPanelKeys
