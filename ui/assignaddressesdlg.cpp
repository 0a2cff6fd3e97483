/*
 * Plans new network settings for a batch of selected devices, shows the plan row by row, writes it
 * one device at a time and then watches search results for the devices to answer. The phase only
 * moves forward: Editing, Applying, Checking, Done, with Checking left out when nothing was
 * written. While editing, each change of an input replans all rows in updatePreview(). apply()
 * queues the rows without a refusal, and writeNext() and onWriteEnded() then alternate until the
 * queue is empty or cancelled. finishApplying() starts the time limit and emits searchWanted();
 * the answers come back through onDataReady().
 */
#include "assignaddressesdlg.h"
#include "ui_assignaddressesdlg.h"

#include "addressrules.h"
#include "devicelist.h"
#include "devicemanager.h"
#include "recordwriter.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QHostAddress>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>

namespace {

// The values are the tree's column numbers, and tools/windowshots reads the cells by number.
// StateColumn has to stay last: loops up to it size the other columns, and the last section
// stretches.
enum Column { FamilyColumn, SerialColumn, MacColumn, CurrentColumn, NewColumn, StateColumn };

// Unique across dialogs: a write that a closed dialog left running still
// ends with its own number.
quint64 lastRequest = 0;

// Gives 0 for text that does not parse, so callers check the text with AddressRules first.
quint32 numberOf(const QString &text)
{
    quint32 value = 0;
    return AddressRules::parseTyped(text, &value) ? value : 0;
}

// Takes the address in host byte order: 0xC0A80132 becomes 192.168.1.50.
QString addressText(quint32 address)
{
    return QHostAddress(address).toString();
}

int prefixOf(quint32 mask)
{
    int prefix = 0;
    while (prefix < 32 && (mask & (0x80000000u >> prefix)))
        ++prefix;
    return prefix;
}

quint32 maskOf(int prefix)
{
    // For 24: 1 << 8 is 256, less one is 0xff, inverted is 0xffffff00. The ends are handled apart
    // because shifting 32 bits by 32 is undefined.
    return prefix <= 0 ? 0 : prefix >= 32 ? 0xffffffffu : ~((1u << (32 - prefix)) - 1);
}

// Text that came from a device passes through here on its way to the table.
QString shown(const QString &deviceText)
{
    return RecordWriter::visibleText(deviceText);
}

} // namespace

// The order counts: own must be filled before an address is proposed, and each row needs its tree
// item before updatePreview() writes into it. The editors are connected last, so filling in the
// proposal does not start a preview while there are no rows. Without a manager the dialog still
// previews, but apply() writes nothing.
AssignAddressesDlg::AssignAddressesDlg(const QList<BaseDeviceInfo> &selected, const QList<BaseDeviceInfo> &heard,
                                       DeviceManager *manager, const QList<WorkstationNetwork> &networks,
                                       QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AssignAddressesDlg)
    , manager(manager)
    , selected(selected)
    , heard(heard)
    , networks(networks)
{
    ui->setupUi(this);
    ui->lineMask->setMode(IpAddressEdit::SubnetMask);
    ui->progressApply->hide();
    // The spin box's own field is what takes the focus and is read out.
    if (auto *field = ui->spinVerify->findChild<QLineEdit *>())
        field->setAccessibleName(ui->spinVerify->accessibleName());
    ui->treePreview->header()->setSectionResizeMode(QHeaderView::Interactive);
    ui->treePreview->header()->setStretchLastSection(true);
    // Only IPv4 addresses of this computer are collected; the planning takes them along with the
    // devices heard.
    for (const WorkstationNetwork &network : networks) {
        if (network.address.protocol() == QAbstractSocket::IPv4Protocol)
            own.append(network.address.toIPv4Address());
    }

    checkingTimer = new QTimer(this);
    checkingTimer->setSingleShot(true);
    connect(checkingTimer, &QTimer::timeout, this, &AssignAddressesDlg::checkingTimeUp);

    proposeInputs();
    for (const BaseDeviceInfo &device : selected) {
        Row row;
        row.plan.device = device;
        row.item = new QTreeWidgetItem(ui->treePreview);
        planned.append(row);
    }
    updatePreview();
    // Measured after updatePreview() has put texts into the cells; on empty cells only the headers
    // would count.
    for (int column = 0; column < StateColumn; ++column)
        ui->treePreview->resizeColumnToContents(column);

    for (IpAddressEdit *editor : {ui->lineFirst, ui->lineMask, ui->lineGateway})
        connect(editor, &IpAddressEdit::changed, this, &AssignAddressesDlg::updatePreview);
    connect(ui->radioAuto, &QRadioButton::toggled, this, &AssignAddressesDlg::updatePreview);
    connect(ui->pushApply, &QPushButton::clicked, this, &AssignAddressesDlg::apply);
    connect(ui->pushCancel, &QPushButton::clicked, this, &AssignAddressesDlg::cancel);
    connect(ui->pushSaveReport, &QPushButton::clicked, this, &AssignAddressesDlg::saveReport);
    connect(ui->pushClose, &QPushButton::clicked, this, &AssignAddressesDlg::reject);
    if (manager) {
        connect(manager, &DeviceManager::writeEnded, this, &AssignAddressesDlg::onWriteEnded);
        connect(manager, &DeviceManager::dataReady, this, &AssignAddressesDlg::onDataReady);
        connect(manager, &DeviceManager::searchEnded, this, &AssignAddressesDlg::onSearchEnded);
    }
    showPhase();
    fitToStates();
}

void AssignAddressesDlg::fitToStates()
{
    // Wide enough that every state a row can come to reads whole, outcomes
    // and checks included, as far as the screen allows; the tool tip and
    // the report hold a text wider still (a device's own error).
    ensurePolished();
    const QString anyAddress = QStringLiteral("255.255.255.255");
    // The longest of the prompts for missing inputs, which a row may show later while the user
    // edits.
    QStringList states = {allInputsMissingText()};
    for (const Row &row : std::as_const(planned)) {
        states.append(stateText(row));
        Row later = row;
        // Stands in for any address, being as long as one can get, so the width holds whatever is
        // typed later.
        later.plan.newAddress = anyAddress;
        later.heardAt = anyAddress;
        // Outcomes are measured before checks because stateText() looks at the check first: once
        // later.check is set, the outcome no longer shows.
        for (const Outcome outcome : {Outcome::Writing, Outcome::Written, Outcome::Skipped}) {
            later.outcome = outcome;
            states.append(stateText(later));
        }
        for (const Check check : {Check::Answers, Check::NotHeard}) {
            later.check = check;
            states.append(stateText(later));
        }
    }
    QTreeWidget *tree = ui->treePreview;
    // The space an item view leaves on both sides of a cell's text; without it a state that just
    // fits would be cut short.
    const int textMargin = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    int wanted = 0;
    for (const QString &state : std::as_const(states))
        wanted = qMax(wanted, tree->fontMetrics().horizontalAdvance(state) + textMargin);
    for (int column = 0; column < StateColumn; ++column)
        wanted += tree->columnWidth(column);
    const QMargins margins = layout()->contentsMargins();
    wanted += margins.left() + margins.right() + 2 * tree->frameWidth()
              + tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
    // The dialog is not on the screen yet, so the parent's screen tells where it will appear.
    const QScreen *shownOn = parentWidget() ? parentWidget()->screen() : screen();
    const QRect available = shownOn ? shownOn->availableGeometry() : QRect(0, 0, wanted, height());
    // Grows to the wanted width but never beyond the screen: 700 wide, 900 wanted and 800
    // available gives 800.
    resize(qMin(qMax(width(), wanted), available.width()), qMin(height(), available.height()));
}

QString AssignAddressesDlg::allInputsMissingText()
{
    return tr("Type the first address, mask and gateway");
}

AssignAddressesDlg::~AssignAddressesDlg()
{
    delete ui;
}

// Proposes a mask and a first address, but leaves the gateway to the user. With no device, or no
// network that matches, the fields stay as they are.
void AssignAddressesDlg::proposeInputs()
{
    // The network of the computer's address that heard the first device.
    const QString heardBy = selected.isEmpty() ? QString() : RecordWriter::withoutPadding(selected.first().localAddress);
    for (const WorkstationNetwork &network : std::as_const(networks)) {
        if (network.address.protocol() != QAbstractSocket::IPv4Protocol || network.address.toString() != heardBy)
            continue;
        const quint32 mask = maskOf(network.prefixLength);
        const quint32 address = network.address.toIPv4Address();
        ui->lineMask->setText(addressText(mask));
        // A result of 0 means there is no address to propose; the mask is filled in all the same.
        if (const quint32 first = AssignmentPlan::firstFree(address, mask, heard, own))
            ui->lineFirst->setText(addressText(first));
        return;
    }
}

// Returns false while a field is incomplete, leaving the numbers in read unset. The automatic flag
// is set in either case, and automatic mode needs none of the fields.
bool AssignAddressesDlg::readInputs(AssignmentPlan::Input *read) const
{
    read->automatic = ui->radioAuto->isChecked();
    if (read->automatic)
        return true;
    // As the editors will check them on Apply, without turning them red
    // while the user types.
    const QString first = AddressRules::editorText(ui->lineFirst->text());
    const QString mask = AddressRules::editorText(ui->lineMask->text());
    const QString gateway = AddressRules::editorText(ui->lineGateway->text());
    if (!AddressRules::isAddress(first) || !AddressRules::isMask(mask) || !AddressRules::isAddress(gateway))
        return false;
    read->first = numberOf(first);
    read->mask = numberOf(mask);
    read->gateway = numberOf(gateway);
    return true;
}

// Replans every row from the current inputs. It does nothing once applying has begun, so the rows
// keep the plan that is being written.
void AssignAddressesDlg::updatePreview()
{
    if (phase != Phase::Editing)
        return;
    const bool automatic = ui->radioAuto->isChecked();
    for (IpAddressEdit *editor : {ui->lineFirst, ui->lineMask, ui->lineGateway})
        editor->setEnabled(!automatic);

    AssignmentPlan::Input read;
    const bool complete = readInputs(&read);
    if (!automatic && AddressRules::isAddress(AddressRules::editorText(ui->lineFirst->text()))
        && AddressRules::isMask(AddressRules::editorText(ui->lineMask->text()))) {
        const quint32 mask = numberOf(AddressRules::editorText(ui->lineMask->text()));
        const quint32 network = numberOf(AddressRules::editorText(ui->lineFirst->text())) & mask;
        ui->labelNetwork->setText(tr("Network %1/%2").arg(addressText(network)).arg(prefixOf(mask)));
    } else {
        ui->labelNetwork->clear();
    }

    // Stored before the rows are shown, because stateText() and showRow() read it, as they do
    // missingInputs.
    input = read;
    // Each of the fields not yet complete, named together as a sentence.
    const int missing = (AddressRules::isAddress(AddressRules::editorText(ui->lineFirst->text())) ? 0 : 1)
                        | (AddressRules::isMask(AddressRules::editorText(ui->lineMask->text())) ? 0 : 2)
                        | (AddressRules::isAddress(AddressRules::editorText(ui->lineGateway->text())) ? 0 : 4);
    // Indexed by a sum of bits: 1 for the first address, 2 for the mask, 4 for the gateway. With
    // the address and the gateway missing, the index is 5. The order of the texts has to follow
    // these sums.
    const QString missingTexts[] = {QString(),
                                    tr("Type the first address"),
                                    tr("Type the mask"),
                                    tr("Type the first address and mask"),
                                    tr("Type the gateway"),
                                    tr("Type the first address and gateway"),
                                    tr("Type the mask and gateway"),
                                    allInputsMissingText()};
    missingInputs = missingTexts[missing];
    QList<AssignmentPlan::Row> rows;
    if (complete) {
        rows = AssignmentPlan::plan(selected, heard, own, read);
    } else {
        // The refusals that do not depend on the numbers still show.
        AssignmentPlan::Input automaticInput;
        automaticInput.automatic = true;
        rows = AssignmentPlan::plan(selected, heard, own, automaticInput);
    }
    bool anyToWrite = false;
    for (qsizetype i = 0; i < planned.size(); ++i) {
        // Relies on the plan having one row per selected device, in the same order.
        planned[i].plan = rows.at(i);
        if (!complete && !automatic)
            planned[i].plan.newAddress.clear();
        anyToWrite = anyToWrite || planned.at(i).plan.refusal == AssignmentPlan::Refusal::None;
        showRow(planned.at(i));
    }
    // Stays enabled with incomplete inputs as long as one device is not refused: pressing it then
    // makes apply() mark the faulty editors.
    ui->pushApply->setEnabled(anyToWrite);
}

// The first that applies wins: the plan's refusal, then the result of the check, then the outcome
// of the write.
QString AssignAddressesDlg::stateText(const Row &row) const
{
    if (row.plan.refusal != AssignmentPlan::Refusal::None)
        return AssignmentPlan::refusalText(row.plan);
    const QString &target = row.plan.newAddress;
    switch (row.check) {
    case Check::Answers:
        return tr("Answers at %1").arg(shown(row.heardAt));
    case Check::NotHeard:
        // In automatic mode the new address is not known beforehand, so none can be named.
        if (input.automatic)
            return tr("Not heard again");
        if (row.plan.device.deviceType == DeviceType::Tavik)
            return tr("Not heard at %1 yet: it takes the address when it restarts").arg(target);
        return tr("Not heard at %1").arg(target);
    // A row still being checked falls through and keeps showing the outcome of its write.
    case Check::Waiting:
    case Check::None:
        break;
    }
    switch (row.outcome) {
    case Outcome::None:
        if (phase == Phase::Editing && !input.automatic && row.plan.newAddress.isEmpty())
            return missingInputs.isEmpty() ? allInputsMissingText() : missingInputs;
        return tr("Ready");
    case Outcome::Writing:
        return tr("Writing…");
    case Outcome::Written:
        // tools/windowshots recognises rows by the texts for ready, writing and a device that
        // restarts, and report() repeats both texts given here. A change of wording has to be made
        // in all these places.
        return row.plan.device.deviceType == DeviceType::Tavik ? tr("Confirmed: takes effect when the device restarts")
                                                               : tr("Written: the device restarts");
    case Outcome::Failed:
        return shown(row.error);
    case Outcome::Skipped:
        return tr("Not written: cancelled");
    }
    return QString();
}

void AssignAddressesDlg::showRow(const Row &row)
{
    const BaseDeviceInfo &device = row.plan.device;
    QTreeWidgetItem *item = row.item;
    item->setText(FamilyColumn, DeviceList::familyText(device.deviceType));
    item->setText(SerialColumn, shown(device.serialNumber));
    item->setText(MacColumn, shown(device.macAddress));
    item->setText(CurrentColumn, shown(device.ipAddress));
    QString next;
    // A refused row leaves the column empty, whatever was typed.
    if (row.plan.refusal == AssignmentPlan::Refusal::None)
        next = input.automatic ? tr("Automatic") : row.plan.newAddress;
    item->setText(NewColumn, next);
    item->setText(StateColumn, stateText(row));
    item->setToolTip(StateColumn, item->text(StateColumn));
}

// Starts the batch. It returns without changing the phase when an editor is faulty, there is no
// manager or every device is refused, so the user can go on editing.
void AssignAddressesDlg::apply()
{
    if (phase != Phase::Editing)
        return;
    // Refused as the settings dialogs refuse them: every faulty editor red.
    if (!ui->radioAuto->isChecked() && !IpAddressEdit::validateAll({ui->lineFirst, ui->lineMask, ui->lineGateway}))
        return;
    if (!manager)
        return;
    // Replans from the fields as they are now, so what is queued is what the rows show.
    updatePreview();
    queue.clear();
    for (qsizetype i = 0; i < planned.size(); ++i) {
        if (planned.at(i).plan.refusal == AssignmentPlan::Refusal::None)
            queue.append(i);
    }
    if (queue.isEmpty())
        return;
    // Set before the first write, since onWriteEnded() ignores ends that come in any other phase.
    phase = Phase::Applying;
    cancelRequested = false;
    ui->progressApply->setRange(0, int(queue.size()));
    ui->progressApply->setValue(0);
    ui->progressApply->setFormat(tr("Writing %v of %m"));
    ui->progressApply->show();
    showPhase();
    writeNext();
}

// Means two things: while applying it lets the current write end and skips the rest; while
// checking it gives up waiting at once.
void AssignAddressesDlg::cancel()
{
    if (phase == Phase::Applying) {
        // The device in progress finishes; no other is started.
        cancelRequested = true;
        ui->pushCancel->setEnabled(false);
    } else if (phase == Phase::Checking) {
        endChecking();
    }
}

// Starts one write and returns; onWriteEnded() calls it again. So no two writes of this dialog
// overlap, and what is left in the queue has not been started.
void AssignAddressesDlg::writeNext()
{
    if (cancelRequested || queue.isEmpty()) {
        finishApplying();
        return;
    }
    writing = queue.takeFirst();
    Row &row = planned[writing];
    row.outcome = Outcome::Writing;
    showRow(row);
    ui->treePreview->scrollToItem(row.item);
    // Taken before the call, so that an end reported from within it would already match.
    request = ++lastRequest;
    manager->writeQuietly(row.plan.device, configFor(row), request);
}

// Builds the settings for one row in the form its family takes. In automatic mode the address,
// mask and gateway stay empty.
ConfigPtr AssignAddressesDlg::configFor(const Row &row) const
{
    const QString mask = input.automatic ? QString() : addressText(input.mask);
    const QString gateway = input.automatic ? QString() : addressText(input.gateway);
    if (row.plan.device.deviceType == DeviceType::Tavik) {
        auto config = QSharedPointer<TavikConfig>::create();
        config->automatic = input.automatic;
        config->serialNumber = row.plan.device.serialNumber;
        config->ipAddress = input.automatic ? QString() : row.plan.newAddress;
        config->subnetMask = mask;
        config->gateway = gateway;
        return config;
    }
    auto config = QSharedPointer<OrvelDevsConfig>::create();
    // The address config.set goes to comes from the device's own answer.
    config->ipMode = input.automatic ? 1 : 0;
    config->ipAddress = input.automatic ? QString() : row.plan.newAddress;
    config->subnetMask = mask;
    config->gateway = gateway;
    return config;
}

// The manager's signal also reports writes this dialog did not start. If an earlier dialog closed
// during write 7, this one starts at 8 or later and ignores the end of 7.
void AssignAddressesDlg::onWriteEnded(quint64 ended, bool written, const QString &text)
{
    if (phase != Phase::Applying || ended != request || writing < 0)
        return;
    Row &row = planned[writing];
    row.outcome = written ? Outcome::Written : Outcome::Failed;
    // Kept for a successful write too, but shown and reported only for a failed one.
    row.error = text;
    showRow(row);
    writing = -1;
    // Counts failures as well, so the bar reaches its end when the whole queue has been tried.
    ui->progressApply->setValue(ui->progressApply->value() + 1);
    writeNext();
}

void AssignAddressesDlg::finishApplying()
{
    writing = -1;
    // Only a cancelled batch still has entries here.
    for (qsizetype index : std::as_const(queue)) {
        planned[index].outcome = Outcome::Skipped;
        showRow(planned.at(index));
    }
    queue.clear();
    bool anyWritten = false;
    for (Row &row : planned) {
        if (row.outcome == Outcome::Written) {
            row.check = Check::Waiting;
            anyWritten = true;
        }
    }
    // With no device written there is nothing to listen for, so no search is asked for.
    if (!anyWritten) {
        phase = Phase::Done;
        showPhase();
        return;
    }
    phase = Phase::Checking;
    // The box holds seconds and the timer takes milliseconds: 30 becomes 30000.
    const int limitMs = ui->spinVerify->value() * 1000;
    checkingTimer->start(limitMs);
    // A range of 0 to 0 turns the bar into a busy indicator, as the number of searches is not
    // known.
    ui->progressApply->setRange(0, 0);
    ui->progressApply->setFormat(QString());
    showPhase();
    // Emitted last: rows must be waiting and the phase must be Checking before answers arrive, or
    // onDataReady() would drop them.
    emit searchWanted();
}

// Matches each answer heard against the rows still looked for. It goes on in the Done phase, so a
// device that answers late still changes from not heard to answering while the dialog is open.
void AssignAddressesDlg::onDataReady(const BaseDeviceInfo &info)
{
    if (phase != Phase::Checking && phase != Phase::Done)
        return;
    bool changed = false;
    const QString address = AddressRules::canonical(RecordWriter::withoutPadding(info.ipAddress));
    for (Row &row : planned) {
        if (row.check != Check::Waiting && row.check != Check::NotHeard)
            continue;
        if (!AssignmentPlan::sameDevice(row.plan.device, info))
            continue;
        if (!input.automatic && address != row.plan.newAddress)
            continue;
        row.check = Check::Answers;
        row.heardAt = RecordWriter::withoutPadding(info.ipAddress);
        showRow(row);
        changed = true;
    }
    // Ends the checking before the time limit once the last row has answered.
    if (changed && !checkingLeft() && phase == Phase::Checking)
        endChecking();
}

// Tells whether another search could still change a row.
bool AssignAddressesDlg::checkingLeft() const
{
    for (const Row &row : planned) {
        if (row.check == Check::Waiting)
            return true;
        // A Tavik device moves when someone restarts it: looked for while
        // the dialog is open.
        if (row.check == Check::NotHeard && row.plan.device.deviceType == DeviceType::Tavik)
            return true;
    }
    return false;
}

void AssignAddressesDlg::onSearchEnded()
{
    // Keeps searches going one after another for as long as a row is looked for.
    if (phase != Phase::Checking || !checkingLeft())
        return;
    // Once the window has finished ending this one.
    QTimer::singleShot(0, this, [this] {
        // Asked again because the checking may have ended between the search's end and this call.
        if (phase == Phase::Checking)
            emit searchWanted();
    });
}

// Marks the silent rows, but does not always end the checking: while a Tavik row is unheard, the
// searches go on until it answers or the user stops them.
void AssignAddressesDlg::checkingTimeUp()
{
    if (phase != Phase::Checking)
        return;
    for (Row &row : planned) {
        if (row.check == Check::Waiting) {
            row.check = Check::NotHeard;
            showRow(row);
        }
    }
    if (!checkingLeft())
        endChecking();
}

// Reached from the stop button, from the last answer and from the time limit. The timer is stopped
// so that it cannot fire later, and no row is left waiting.
void AssignAddressesDlg::endChecking()
{
    checkingTimer->stop();
    for (Row &row : planned) {
        if (row.check == Check::Waiting) {
            row.check = Check::NotHeard;
            showRow(row);
        }
    }
    phase = Phase::Done;
    showPhase();
}

// Sets the controls to match the phase, so it has to be called after each change of phase.
void AssignAddressesDlg::showPhase()
{
    const bool editing = phase == Phase::Editing;
    ui->radioAuto->setEnabled(editing);
    ui->radioManual->setEnabled(editing);
    for (IpAddressEdit *editor : {ui->lineFirst, ui->lineMask, ui->lineGateway})
        editor->setEnabled(editing && !ui->radioAuto->isChecked());
    ui->spinVerify->setEnabled(editing);
    ui->pushApply->setVisible(editing);
    // Enabled during a batch until it is pressed once, and during the checks; in the other phases
    // there is nothing to cancel.
    ui->pushCancel->setEnabled(phase == Phase::Applying ? !cancelRequested : phase == Phase::Checking);
    if (phase == Phase::Done)
        ui->progressApply->hide();
    if (phase == Phase::Checking)
        ui->pushCancel->setText(tr("Stop checking"));
    else
        ui->pushCancel->setText(tr("Cancel"));
}

// The Close button, Escape and the window's own close button all come through here.
void AssignAddressesDlg::reject()
{
    // The device in progress still finishes, as Cancel lets it.
    cancelRequested = true;
    checkingTimer->stop();
    QDialog::reject();
}

// Builds the rows as CSV in UTF-8 with CRLF line ends. Column names and the yes, no and automatic
// values stay the same in every language; the result column is translated.
QByteArray AssignAddressesDlg::report() const
{
    QStringList header{QStringLiteral("family"), QStringLiteral("serial"), QStringLiteral("mac"),
                       QStringLiteral("ip"),     QStringLiteral("new"),    QStringLiteral("mask"),
                       QStringLiteral("gateway"), QStringLiteral("result"), QStringLiteral("verified")};
    QByteArray out = header.join(u',').toUtf8() + "\r\n";
    for (const Row &row : planned) {
        const BaseDeviceInfo &device = row.plan.device;
        const bool toWrite = row.plan.refusal == AssignmentPlan::Refusal::None;
        QString result = row.plan.refusal != AssignmentPlan::Refusal::None ? AssignmentPlan::refusalText(row.plan)
                         : row.outcome == Outcome::Written
                             ? (device.deviceType == DeviceType::Tavik
                                    ? tr("Confirmed: takes effect when the device restarts")
                                    : tr("Written: the device restarts"))
                         : row.outcome == Outcome::Failed  ? row.error
                         : row.outcome == Outcome::Skipped ? tr("Not written: cancelled")
                                                           : tr("Not written");
        // Stays empty for a row that was not checked, or whose check is still running.
        QString verified;
        if (row.check == Check::Answers)
            verified = QStringLiteral("yes");
        else if (row.check == Check::NotHeard || (row.check == Check::Waiting && phase == Phase::Done))
            verified = QStringLiteral("no");
        // Has to keep the order of the header's columns.
        const QStringList fields{
            RecordWriter::familyName(device.deviceType),
            device.serialNumber,
            device.macAddress,
            device.ipAddress,
            !toWrite ? QString() : input.automatic ? QStringLiteral("automatic") : row.plan.newAddress,
            toWrite && !input.automatic ? addressText(input.mask) : QString(),
            toWrite && !input.automatic ? addressText(input.gateway) : QString(),
            result,
            verified,
        };
        QStringList quoted;
        for (const QString &field : fields)
            quoted << RecordWriter::csvField(field);
        out += quoted.join(u',').toUtf8() + "\r\n";
    }
    return out;
}

void AssignAddressesDlg::saveReport()
{
    // Opened without blocking, so writes and checks go on while the user picks a file.
    auto *dialog = new QFileDialog(this, tr("Save report"));
    dialog->setObjectName(QStringLiteral("saveReportDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters({tr("CSV files (*.csv)")});
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->selectFile(QStringLiteral("addresses.csv"));
    connect(dialog, &QFileDialog::fileSelected, this, &AssignAddressesDlg::writeReport);
    dialog->open();
}

void AssignAddressesDlg::writeReport(const QString &path)
{
    // Built only once a path is chosen, so it holds the states of that moment and not those from
    // when the file dialog opened.
    const QByteArray content = report();
    // The file is replaced only by commit(), so a failure at any step leaves an earlier report
    // intact and leads to the message below.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit())
        return;
    auto *box = new QMessageBox(QMessageBox::Critical, tr("Save report"),
                                tr("The report could not be saved to %1.").arg(QDir::toNativeSeparators(path)),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("saveReportError"));
    // The message holds the chosen path, which must not be read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(file.errorString());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
