#pragma once

// The data import dialog: two buttons, import from local files (8000) and from the instrument (8001),
// and a busy bar (8005) shown while a worker opens the chosen files with a new multi-file reader. When the
// worker has finished, the dialog shows the text for the reader's result code and ends with OK whatever
// the code, so the caller receives the reader of a failed import too and judges it by its content. While
// the worker runs the dialog does not close, so no caller is handed a reader still being filled.
//
// One dialog serves both builds of the tool: the analysers' (QW760 family, mini series, the data recorder)
// and the QW750 series', which makes the series' own reader and knows no mini or recorder branch.

#include "views/kit/report/core/MultiFileReader.h"
#include "views/kit/report/core/Qw75Reader.h"

#include <QAbstractButton>
#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class IDevice;
class IQwInfo;
class IRecordSet;
class QProgressBar;
class QwInfo;

namespace views {
class ProgressRun;
}

namespace harvester {

// The texts shown for a reader's result code: {text, caption}.
struct ResultText {
    std::wstring text;
    std::wstring caption;
};
// A code without a text of its own names the file that does not read and why, on its own line after
// "数据导入失败!", when the reader found one (failure), and asks to check the files otherwise.
ResultText TextForResult(int code, const std::string& failure = {});
// The QW750 build's texts: a code without a text of its own reads "数据导入失败!", followed on its own line
// by the reader's failure (the file that does not read and why) when it names one.
ResultText TextForResult75(int code, const std::string& failure = {});

// The instrument route: the device file browser (misc/Pickerdeck.so) is loaded for the click only. The
// analysers' data files arrive in app_data/ and are imported as local files are; the data recorder's
// recording folder arrives in app_data/MXR_Download/ and opens through the device as a record set, which
// the record slot then holds (one reference).

// The file types offered for a model.
std::wstring FilterForModel(const std::wstring& model);
// The QW750 build's: qwd files for a QW750, no file types for any other model.
std::wstring FilterForModel75(const std::wstring& model);

// A big button of the dialog drawn from the skin pictures: the dialog's face as its backdrop (so that it
// lines up with the dialog's own), the pressed or hover veil over it, the icon (50 x 43 about the centre)
// and the caption in a band above the bottom edge. A picture that is missing draws nothing; without its
// icon the button draws nothing at all.
class SkinButton final : public QAbstractButton {
    Q_OBJECT
public:
    SkinButton(const QString& caption, const QString& icon, QWidget* parent);

    // 0 normal, 1 pressed, 2 hover.
    int State() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_icon;
    QImage m_backdrop;
    QImage m_pressed;
    QImage m_hover;
};

// skin/misc/<name> in the program folder; an empty image when it is missing.
QImage SkinPicture(const QString& name);

class ImportDialog final : public QDialog {
    Q_OBJECT
public:
    // slot: the tool's reader slot, replaced by the reader of each import started here.
    ImportDialog(IDevice* device, const QwInfo* info, tabulon::QwReaderRef* slot, QWidget* parent,
                 IRecordSet** recordSlot = nullptr);
    // The QW750 build: info is the host's device information, handed to the reader unchanged.
    ImportDialog(IDevice* device, const IQwInfo* info, tabulon::Qw75ReaderRef* slot, QWidget* parent);
    ~ImportDialog() override;

    // Refused while an import runs.
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What an import's worker hands back: the result code, the reader's failure text and, for a recording
    // opened through the device, its record set.
    struct ImportEnd {
        int code = tabulon::kReaderCannotOpen;
        std::string failure;
        bool recording = false;
        IRecordSet* set = nullptr;
    };

    void Build();
    void OnImportDevice75();
    void OnImportLocal();
    void OnImportDevice();
    // The files the device browser open hands, imported; a browser's list with a csv file is refused with
    // csvRefusal where it is given. False when nothing was started.
    bool ImportFromBrowser(const std::vector<std::string>* files, const wchar_t* csvRefusal);
    void ResetReader();
    void StartImport();
    void StartRecordImport(const std::wstring& path);
    // Runs work on the runner's worker with the busy bar up; its end is shown once the worker has handed
    // it back.
    void RunImport(std::function<ImportEnd()> work);
    void OnImportDone(const ImportEnd& end);

    IDevice* m_device;
    const QwInfo* m_info;
    tabulon::QwReaderRef* m_slot = nullptr;
    const IQwInfo* m_info75 = nullptr;
    tabulon::Qw75ReaderRef* m_slot75 = nullptr;
    IRecordSet** m_recordSlot = nullptr;
    std::vector<std::string> m_files;
    QProgressBar* m_progress = nullptr;
    QImage m_background;
    // From the file question until the result has been shown (on the dialog's thread only).
    bool m_busy = false;
    // The last import's run: its worker is joined before the next import starts and with the dialog.
    std::unique_ptr<views::ProgressRun> m_run;
};

} // namespace harvester
