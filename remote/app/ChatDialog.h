#pragma once

#include <QDialog>

#include <string>

class QPushButton;
class QTextEdit;

namespace remote {

namespace chat {
class TextChat;
}
class ExtensionWindows;

// The chat window (dialog 165): the conversation, the input (Enter sends the text with its line break), Send,
// Minimize and Close. Remote names are red, the own name blue, texts black.
class ChatDialog : public QDialog {
    Q_OBJECT
public:
    ChatDialog(ExtensionWindows& owner, chat::TextChat& chat, bool fullScreen);

    // A text under a name (UTF-8) at the end of the conversation.
    void ShowText(const std::string& name, const std::string& text, bool remote);
    // The server closed the chat: the window goes without a message.
    void CloseQuietly();
    QTextEdit* Conversation() const { return m_conversation; }
    QTextEdit* Input() const { return m_input; }
    void SendInput();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ExtensionWindows& m_owner;
    chat::TextChat& m_chat;
    QTextEdit* m_conversation = nullptr;
    QTextEdit* m_input = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_minimize = nullptr;
    QPushButton* m_close = nullptr;
    bool m_quiet = false;
    bool m_sending = false;
};

} // namespace remote
