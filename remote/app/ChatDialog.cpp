/*
 * Shows one text chat as a dialog and passes what the user does to the chat engine. Typed text
 * leaves through a single path: a line break in the input, typed or appended by the Send button,
 * triggers SendInput, which empties the input and hands the text to the engine. Text to display
 * comes back through ShowText. Two flags steer the events: m_sending covers the clearing of the
 * input, and m_quiet separates a close ordered by the program from one made by the user.
 */
#include "remote/app/ChatDialog.h"

#include "remote/app/ExtensionWindows.h"
#include "remote/core/filetransfer/TextChat.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>

namespace remote {

namespace {

// The conversation's faces: texts in the chat face at 9 points (fontconfig finds a Japanese or CJK face for
// it), the frame's default in the dialog face.
QFont ChatFont()
{
    QFont f(QString::fromUtf8("ＭＳ Ｐゴシック"), 9);
    // If the named family is missing, the hint steers the font matching to a sans serif face.
    f.setStyleHint(QFont::SansSerif);
    return f;
}

} // namespace

ChatDialog::ChatDialog(ExtensionWindows& owner, chat::TextChat& chat, bool fullScreen)
    : QDialog(nullptr), m_owner(owner), m_chat(chat)
{
    setObjectName("165");
    if (fullScreen)
        setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(QString(" Chat with <%1> - Farglass").arg(QString::fromStdString(chat.CaptionName())));
    setMinimumSize(240, 179);
    m_conversation = new QTextEdit(this);
    m_conversation->setObjectName("1118");
    m_conversation->setReadOnly(true);
    QFont base("MS Sans Serif");
    // This gives 5.85 + 3 = 8.85 points; the 20.0 keeps the division from being cut to a whole
    // number.
    base.setPointSizeF(117 / 20.0 + 3); // the dialog face, somewhat larger to stay readable on screens today
    m_conversation->setFont(base);
    QPalette pal = m_conversation->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    m_conversation->setPalette(pal);
    m_input = new QTextEdit(this);
    m_input->setObjectName("1113");
    m_input->setAcceptRichText(false);
    m_send = new QPushButton("Send", this);
    m_send->setObjectName("1121");
    m_minimize = new QPushButton("Minimize", this);
    m_minimize->setObjectName("1124");
    m_close = new QPushButton("Close", this);
    m_close->setObjectName("2");
    // In a QDialog, push buttons are auto-default, and Enter could otherwise press one of them.
    for (QPushButton* b : {m_send, m_minimize, m_close})
        b->setAutoDefault(false);
    // A line break typed into the input sends the whole input, the break included.
    connect(m_input, &QTextEdit::textChanged, this, [this] {
        // SendInput clears the input, which fires this signal again; the flag keeps that change
        // from starting another send.
        if (!m_sending && m_input->toPlainText().contains('\n'))
            SendInput();
    });
    connect(m_send, &QPushButton::clicked, this, [this] {
        // Appending the break fires textChanged and so sends the text. 16382 characters plus the
        // break make 16383, the length SendInput cuts to, so the break survives.
        m_input->setPlainText(m_input->toPlainText().left(16382) + "\n");
        m_input->setFocus();
    });
    connect(m_minimize, &QPushButton::clicked, this, [this] {
        showMinimized();
        m_chat.SetShown(false);
    });
    connect(m_close, &QPushButton::clicked, this, [this] { close(); });
    const std::string opening = m_chat.OpeningText();
    if (!opening.empty()) {
        QTextCharFormat grey;
        grey.setForeground(Qt::black);
        m_conversation->textCursor().insertText(QString::fromStdString(opening), grey);
    }
    resize(420, 300);
}

void ChatDialog::SendInput()
{
    m_sending = true;
    const QString text = m_input->toPlainText().left(16383);
    m_input->clear();
    m_sending = false;
    m_chat.SendText(text.toStdString());
}

void ChatDialog::ShowText(const std::string& name, const std::string& text, bool remote)
{
    // A conversation beyond 16352 characters is dropped and restarted with a line of 120 dashes,
    // which bounds its growth.
    if (m_conversation->toPlainText().size() > 16352)
        m_conversation->setPlainText(QString(120, '-') + "\n");
    // textCursor returns a copy: inserting through it changes the document, while the move to the
    // end is not applied to the widget's own cursor.
    QTextCursor c = m_conversation->textCursor();
    c.movePosition(QTextCursor::End);
    QTextCharFormat who;
    who.setFont(ChatFont());
    who.setForeground(remote ? QColor(255, 0, 0) : QColor(0, 0, 255));
    c.insertText(QString("<%1>: ").arg(QString::fromStdString(name).left(130)), who);
    QTextCharFormat body;
    body.setFont(ChatFont());
    body.setForeground(Qt::black);
    c.insertText(QString::fromStdString(text), body);
    m_conversation->verticalScrollBar()->setValue(m_conversation->verticalScrollBar()->maximum());
    // A remote text brings a minimised window back; the state change then reaches changeEvent,
    // which reports the chat as shown.
    if (remote) {
        showNormal();
        raise();
        activateWindow();
    }
}

void ChatDialog::CloseQuietly()
{
    // Set before close(), because closeEvent runs inside that call and reads the flag.
    m_quiet = true;
    close();
}

void ChatDialog::closeEvent(QCloseEvent* event)
{
    if (!m_quiet)
        m_chat.ClosedByUser();
    // Reset so that a later close by the user is reported again.
    m_quiet = false;
    QDialog::closeEvent(event);
}

void ChatDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Restored from the window menu or the task bar: shown again, and the screen pauses again.
    if (event->type() == QEvent::WindowStateChange && isVisible() && !isMinimized())
        m_chat.SetShown(true);
}

void ChatDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void ChatDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int w = width(), h = height();
    int e = 54;
    // At 420 x 300 the input keeps its 54 pixels: the conversation is 230 high and ends at 234,
    // and the input starts at 242. Below a height of 146 the input would shrink and the
    // conversation stay at 76.
    if (h - e - 92 < 0)
        e = h - 92;
    m_conversation->setGeometry(4, 4, w - 8, h - e - 16);
    m_input->setGeometry(4, h - e - 4, w - 88, e);
    m_send->setGeometry(w - 76, h - 64, 72, 20);
    m_minimize->setGeometry(w - 76, h - 40, 72, 18);
    m_close->setGeometry(w - 76, h - 22, 72, 18);
}

} // namespace remote
