/*
 * Builds the dialogs and controls in their constructors and leaves showing them and reading the
 * outcome to the caller. Buttons end a dialog through QDialog's accept and reject, so exec's
 * result tells a confirmation from a cancel. The two progress dialogs hold no timer: their owner
 * moves them on by calls, and the wait dialog also takes window messages that end in the same
 * Step, SetText and Finish.
 */
#include "views/kit/harmonic/Dialogs.h"

#include "base/ProgramFolder.h"
#include "compat/winmsg/WinMsg.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "views/kit/progress/ProgressRun.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <ctime>

namespace overtonia {
namespace {

QPushButton* Button(QWidget* parent, const QString& caption, const char* id)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(id));
    return b;
}

} // namespace

CSaveDlg::CSaveDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("6040"));
    setWindowTitle(QStringLiteral("保存文件"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("输入文件名:"), this));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("6196"));
    m_name->setMinimumWidth(220);
    row->addWidget(m_name);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    auto* ok = Button(this, QStringLiteral("保存(&S)"), "1");
    auto* cancel = Button(this, QStringLiteral("取消(&C)"), "2");
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CSaveDlg::SetDefaultName(int64_t startTime)
{
    const time_t t = static_cast<time_t>(startTime);
    tm local{};
    // The empty start value is the answer when localtime_r fails. Otherwise the name is 15
    // characters, largest unit first, so names sort by start time.
    char text[64] = "";
    if (localtime_r(&t, &local))
        std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &local);
    m_name->setText(QString::fromUtf8(text));
}

QString CSaveDlg::FileName() const
{
    return m_name->text();
}

// The button is connected to QDialog::accept, which is virtual, so its click lands here and an
// empty name keeps the dialog open. What the name contains is checked later, by the test view's
// Save.
void CSaveDlg::accept()
{
    if (m_name->text().isEmpty()) {
        compat::winmsg::MessageBox(nullptr, L"请输入保存文件的名称！", L"保存文件",
                                   compat::winmsg::MB_OK | compat::winmsg::MB_ICONWARNING);
        return;
    }
    QDialog::accept();
}

CStartTestTip::CStartTestTip(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("6017"));
    setWindowTitle(QStringLiteral("系统准备"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("受试设备接通电源后立即点击开始按钮。"), this));
    auto* buttons = new QHBoxLayout;
    auto* ok = Button(this, QStringLiteral("开始(&S)"), "1");
    auto* cancel = Button(this, QStringLiteral("取消(&C)"), "2");
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

COrvixTestIECHarmonic::COrvixTestIECHarmonic(int intervalMs, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("6018"));
    setWindowTitle(QStringLiteral("IEC谐波测试"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("准备开始IEC谐波测试:"), this));
    m_percent = new QLabel(QStringLiteral("0%"), this);
    m_percent->setObjectName(QStringLiteral("6019"));
    row->addWidget(m_percent);
    row->addStretch();
    layout->addLayout(row);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("6020"));
    // One bar step per update: 10000 / 250 = 40. An interval of zero or less falls back to 250,
    // which also avoids a division by zero.
    m_bar->setRange(0, 10000 / (intervalMs > 0 ? intervalMs : 250));
    m_bar->setValue(0);
    m_bar->setMinimumWidth(320);
    layout->addWidget(m_bar);
    auto* cancel = Button(this, QStringLiteral("取消(&C)"), "2");
    layout->addWidget(cancel, 0, Qt::AlignRight);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void COrvixTestIECHarmonic::Advance(int elapsedMs)
{
    // 10000 ms are 100 percent, so ms / 100 is the percentage: 250 gives "2.50%".
    m_percent->setText(QString::asprintf("%.2f", elapsedMs / 100.0) + QStringLiteral("%"));
    // The bar counts calls, not time, while the text and the closing go by the time alone. When
    // the view calls Advance(10000) on a lost link, the dialog closes with the bar just one step
    // further.
    m_bar->setValue(std::min(m_bar->maximum(), m_bar->value() + 1));
    if (elapsedMs > 9999)
        accept();
}

QString COrvixTestIECHarmonic::PercentText() const
{
    return m_percent->text();
}

int COrvixTestIECHarmonic::Position() const
{
    return m_bar->value();
}

CResultTipDlg::CResultTipDlg(const QString& result, QWidget* parent, const QString& successText)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("6032"));
    setWindowTitle(QStringLiteral("测试结果"));
    const bool success = result == successText;
    m_colour = success ? QColor(29, 191, 69) : QColor(255, 0, 0);
    auto* layout = new QHBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("6035"));
    // A picture that cannot be loaded leaves a null pixmap; the label then stays blank and the
    // verdict still shows.
    QPixmap file(QString::fromStdString(
        Utility::JoinPath(Utility::GetProgramFolder(),
                          success ? "skin/misc/AnalysisSuccess.png" : "skin/misc/AnalysisFail.png")));
    if (!file.isNull()) {
        // Transparent areas on black, as the picture is drawn into the dialog.
        QPixmap shown(file.size());
        shown.fill(Qt::black);
        // The temporary painter ends with this statement, so the pixmap is finished when the label
        // takes it.
        QPainter(&shown).drawPixmap(0, 0, file);
        picture->setPixmap(shown);
    }
    layout->addWidget(picture);
    auto* column = new QVBoxLayout;
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("测试结果:"), this));
    m_result = new QLabel(result, this);
    m_result->setObjectName(QStringLiteral("6034"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(25);
    font.setWeight(QFont::Black);
    m_result->setFont(font);
    QPalette palette = m_result->palette();
    palette.setColor(QPalette::WindowText, m_colour);
    m_result->setPalette(palette);
    row->addWidget(m_result);
    row->addStretch();
    column->addLayout(row);
    column->addWidget(new QLabel(QStringLiteral("点击视图和报表可查看详情！"), this));
    auto* ok = Button(this, QStringLiteral("确定(&D)"), "1");
    column->addWidget(ok, 0, Qt::AlignRight);
    layout->addLayout(column);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QString CResultTipDlg::Result() const
{
    return m_result->text();
}

CWaitDlg::CWaitDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("6230"));
    setWindowTitle(QStringLiteral("请稍后..."));
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(QStringLiteral("正在进行数据分析:"), this);
    m_text->setObjectName(QStringLiteral("6232"));
    layout->addWidget(m_text);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("6231"));
    m_bar->setMinimumWidth(300);
    layout->addWidget(m_bar);
    // The handler captures this, so the window is a member and goes with the dialog. Both
    // parameters are ignored and the answer is 0 for any message.
    m_window = std::make_unique<compat::winmsg::QtWindow>(
        [this](compat::winmsg::UINT message, compat::winmsg::WPARAM,
               compat::winmsg::LPARAM) -> compat::winmsg::LRESULT {
            if (message == 1025)
                SetText(QStringLiteral("正在生成分析报告:"));
            else if (message == 1026)
                Step();
            else if (message == 1027)
                Finish();
            return 0;
        });
}

CWaitDlg::~CWaitDlg()
{
    // The job may use what the dialog owns: it has ended before that goes.
    if (m_run)
        m_run->Join();
}

void CWaitDlg::SetStepCount(int steps)
{
    // At least one step: a bar with the range 0 to 0 is Qt's busy indicator and shows no progress.
    // The bar takes the count when exec starts, so set it before.
    m_steps = steps > 0 ? steps : 1;
}

int CWaitDlg::exec()
{
    m_bar->setRange(0, m_steps);
    m_bar->setValue(0);
    // The job's own last message closes the dialog; a dialog without a job is closed by its owner.
    return views::ProgressRun::ExecDialog(
        *this, m_run,
        [this](const views::ProgressWorker&) {
            if (m_job)
                m_job();
            return true;
        },
        {}, [this]() { return QDialog::exec(); });
}

void CWaitDlg::Step()
{
    // Steps past the count leave the bar full. With a count of 3 the test view steps twice, to 2,
    // and Finish fills the rest.
    m_bar->setValue(std::min(m_steps, m_bar->value() + 1));
}

void CWaitDlg::SetText(const QString& text)
{
    m_text->setText(text);
}

void CWaitDlg::Finish()
{
    m_text->setText(QStringLiteral("完成"));
    m_bar->setValue(m_steps);
    accept();
}

QString CWaitDlg::Text() const
{
    return m_text->text();
}

int CWaitDlg::Position() const
{
    return m_bar->value();
}

void* CWaitDlg::Handle() const
{
    return m_window->hwnd();
}

COwnStatic::COwnStatic(QWidget* parent) : QLabel(parent) {}

// An invalid colour switches the fill off, so that the parent shows through. The three blanks give
// the swatch some width; they replace the label's text in both cases.
void COwnStatic::SetBackColor(const QColor& colour)
{
    setAutoFillBackground(colour.isValid());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour);
    setPalette(palette);
    setText(QStringLiteral("   "));
}

CPictureCtrl::CPictureCtrl(QWidget* parent) : QWidget(parent) {}

void CPictureCtrl::SetPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

void CPictureCtrl::SetSelected(bool selected)
{
    m_selected = selected;
    update();
}

void CPictureCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_selected) {
        // The 3-pixel pen reaches one pixel to either side of its line, hence the inset. In a
        // widget 100 wide the lines run at 1 and 98, so the frame covers 0 to 2 and 97 to 99 and
        // is not cut off.
        painter.setPen(QPen(QColor(217, 120, 23), 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
    // Painted after the frame, so the picture wins where they touch. The brush tiles from the
    // widget's corner, not the area's, so the first tile loses its left 3 columns and top 2 rows.
    if (!m_picture.isNull())
        painter.fillRect(rect().adjusted(3, 2, -2, -2), QBrush(m_picture));
}

} // namespace overtonia
