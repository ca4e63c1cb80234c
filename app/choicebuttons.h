// OK and Cancel under a list that the user chooses one row from.
#pragma once

class QDialog;
class QDialogButtonBox;
class QString;
class QTreeWidget;

// The buttons, as the dialog's children: OK is enabled while a row of the
// list is current and accepts the dialog, as a double click on a row does;
// Cancel rejects it.
QDialogButtonBox *makeChoiceButtons(QDialog *dialog, QTreeWidget *list, const QString &objectName);
