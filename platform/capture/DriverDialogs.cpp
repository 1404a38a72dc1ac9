// The capture driver's format and source dialogs.
#include "DriverDialogs.h"
#include "base/SystemError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <linux/videodev2.h>
#include <map>

namespace capture {

namespace {

// Only Cancel is wired to close the dialog here. Each caller connects accepted itself: the format
// dialog checks the chosen size there and may keep the dialog open. The object names "ok" and
// "cancel" let the buttons be found by name.
QDialogButtonBox *Buttons(QDialog *dialog)
{
    auto *box = new QDialogButtonBox(dialog);
    QPushButton *ok = box->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    QPushButton *cancel = box->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("ok"));
    cancel->setObjectName(QStringLiteral("cancel"));
    ok->setDefault(true);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

// Dialogs open above every window, those that stay on top included.
void Prepare(QDialog &dialog, const QString &name, const QString &title)
{
    dialog.setObjectName(name);
    dialog.setWindowTitle(title);
    // Without this hint, a window that stays on top could hide the dialog.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

// The operator's name of a standard control; others keep the name the device gives.
QString ControlLabel(const DeviceControl &c)
{
    // Keyed by V4L2 control id. A control the map lacks shows the name the device reported.
    static const std::map<quint32, const char *> labels = {
        {V4L2_CID_BRIGHTNESS, "亮度"},
        {V4L2_CID_CONTRAST, "对比度"},
        {V4L2_CID_SATURATION, "饱和度"},
        {V4L2_CID_HUE, "色调"},
        {V4L2_CID_AUTO_WHITE_BALANCE, "自动白平衡"},
        {V4L2_CID_WHITE_BALANCE_TEMPERATURE, "白平衡色温"},
        {V4L2_CID_GAMMA, "伽玛"},
        {V4L2_CID_GAIN, "增益"},
        {V4L2_CID_POWER_LINE_FREQUENCY, "电源频率"},
        {V4L2_CID_SHARPNESS, "清晰度"},
        {V4L2_CID_BACKLIGHT_COMPENSATION, "背光补偿"},
        {V4L2_CID_EXPOSURE_AUTO, "自动曝光"},
        {V4L2_CID_EXPOSURE_ABSOLUTE, "曝光时间"},
        {V4L2_CID_EXPOSURE_AUTO_PRIORITY, "曝光优先"},
        {V4L2_CID_FOCUS_AUTO, "自动对焦"},
        {V4L2_CID_FOCUS_ABSOLUTE, "对焦"},
        {V4L2_CID_ZOOM_ABSOLUTE, "变焦"},
        {V4L2_CID_PAN_ABSOLUTE, "水平转动"},
        {V4L2_CID_TILT_ABSOLUTE, "垂直转动"},
    };
    const auto it = labels.find(c.id);
    return it != labels.end() ? QString::fromUtf8(it->second) : c.name;
}

// Gives names for the items of two standard menus, for item values 0 to 3. Any other value, or any
// other control, keeps the item name the device gave.
QString MenuLabel(quint32 id, int value, const QString &name)
{
    if (id == V4L2_CID_POWER_LINE_FREQUENCY) {
        const char *names[] = {"关闭", "50 Hz", "60 Hz", "自动"};
        if (value >= 0 && value < 4)
            return QString::fromUtf8(names[value]);
    }
    if (id == V4L2_CID_EXPOSURE_AUTO) {
        const char *names[] = {"自动", "手动", "快门优先", "光圈优先"};
        if (value >= 0 && value < 4)
            return QString::fromUtf8(names[value]);
    }
    return name;
}

QString Title(const QString &what, const CaptureDevice &device)
{
    // The device's card name is added after " - " only when the device reports one.
    return device.Card().isEmpty() ? what : what + QStringLiteral(" - ") + device.Card();
}

} // namespace

bool RunFormatDialog(QWidget *parent, CaptureDevice &device)
{
    QDialog dialog(parent);
    Prepare(dialog, QStringLiteral("FormatDialog"), Title(QStringLiteral("视频格式"), device));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("分辨率:"), &dialog));
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("sizes"));
    // The list rows are built in the order of this vector, so row n is sizes[n]. The row whose
    // size equals the current one is made current. When none matches, no row is current and
    // currentRow() gives -1.
    const std::vector<QSize> sizes = device.FrameSizes();
    for (QSize s : sizes) {
        list->addItem(QStringLiteral("%1 x %2").arg(s.width()).arg(s.height()));
        if (s == device.Size())
            list->setCurrentRow(list->count() - 1);
    }
    layout->addWidget(list);
    auto *note = new QLabel(&dialog);
    note->setObjectName(QStringLiteral("note"));
    note->setWordWrap(true);
    note->hide();
    layout->addWidget(note);
    QDialogButtonBox *box = Buttons(&dialog);
    layout->addWidget(box);
    // OK does the work. No selection, a row out of range, or the current size already chosen all
    // close the dialog without touching the device.
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, [&] {
        const int row = list->currentRow();
        if (row < 0 || size_t(row) >= sizes.size() || sizes[size_t(row)] == device.Size()) {
            dialog.accept();
            return;
        }
        if (device.SetFrameSize(sizes[size_t(row)])) {
            dialog.accept();
            return;
        }
        // On failure the dialog stays open with the note shown. EBUSY has its own text; any other
        // code is turned into text by SystemErrorText.
        note->setText(device.Error() == EBUSY
                          ? QStringLiteral("无法更改分辨率:摄像设备正被其他程序使用.")
                          : QStringLiteral("无法更改分辨率:%1").arg(win32::SystemErrorText(device.Error())));
        note->show();
    });
    return dialog.exec() == QDialog::Accepted;
}

bool RunSourceDialog(QWidget *parent, CaptureDevice &device)
{
    QDialog dialog(parent);
    Prepare(dialog, QStringLiteral("SourceDialog"), Title(QStringLiteral("视频源"), device));
    auto *layout = new QVBoxLayout(&dialog);
    auto *form = new QFormLayout();
    layout->addLayout(form);
    // The controls are read once. `original` keeps each value as found so that Cancel can write it
    // back.
    const std::vector<DeviceControl> controls = device.Controls();
    std::map<quint32, int> original;
    // Every widget change is applied to the device at once, and the result of SetControl is not
    // checked.
    auto apply = [&](quint32 id, int value) { device.SetControl(id, value); };
    for (const DeviceControl &c : controls) {
        original[c.id] = c.value;
        const QString name = QStringLiteral("control%1").arg(c.id);
        const quint32 id = c.id;
        switch (c.kind) {
        case DeviceControl::Integer: {
            auto *row = new QWidget(&dialog);
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            auto *slider = new QSlider(Qt::Horizontal, row);
            slider->setObjectName(name);
            slider->setRange(c.minimum, c.maximum);
            slider->setSingleStep(c.step);
            // One page is a tenth of the range, but never less than one step. For example, a range
            // of 0..95 with step 1 gives a page of 9.
            slider->setPageStep(std::max(c.step, (c.maximum - c.minimum) / 10));
            // The value is set before the signal is connected, so building the dialog applies
            // nothing to the device.
            slider->setValue(c.value);
            slider->setMinimumWidth(220);
            auto *value = new QLabel(QString::number(c.value), row);
            value->setMinimumWidth(40);
            h->addWidget(slider);
            h->addWidget(value);
            // Runs on every valueChanged, including while the slider is dragged. Each position is
            // written to the device as it passes.
            QObject::connect(slider, &QSlider::valueChanged, &dialog, [=](int v) {
                value->setText(QString::number(v));
                apply(id, v);
            });
            form->addRow(ControlLabel(c), row);
            break;
        }
        case DeviceControl::Boolean: {
            auto *box = new QCheckBox(&dialog);
            box->setObjectName(name);
            // Set before connecting, for the same reason as the slider: no write happens while the
            // dialog is built.
            box->setChecked(c.value != 0);
            QObject::connect(box, &QCheckBox::toggled, &dialog, [=](bool on) { apply(id, on ? 1 : 0); });
            form->addRow(ControlLabel(c), box);
            break;
        }
        case DeviceControl::Menu: {
            auto *combo = new QComboBox(&dialog);
            combo->setObjectName(name);
            for (const auto &item : c.menu) {
                // The item data holds the device's menu value. Applying uses that value, not the
                // row index, because the two differ when the device's menu skips values.
                combo->addItem(MenuLabel(c.id, item.first, item.second), item.first);
                if (item.first == c.value)
                    combo->setCurrentIndex(combo->count() - 1);
            }
            QObject::connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), &dialog,
                             [=](int index) { apply(id, combo->itemData(index).toInt()); });
            form->addRow(ControlLabel(c), combo);
            break;
        }
        }
    }
    if (controls.empty())
        layout->addWidget(new QLabel(QStringLiteral("此设备没有可调节的项目."), &dialog));
    QDialogButtonBox *box = Buttons(&dialog);
    // The changes are already applied, so OK only closes the dialog.
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(box);
    if (dialog.exec() == QDialog::Accepted)
        return true;
    // Cancel or closing the window writes back every value that was found, in id order. Controls
    // that were never touched are written too.
    for (const auto &c : original)
        device.SetControl(c.first, c.second);
    return false;
}

} // namespace capture
