#pragma once

// The certificate's export and preview: CExportOption (dialog 117) ticks the colour and the black-and-white
// certificate and previews or exports them as documents under one base name ("_clr" and "_wb" with the
// engine's extension); CSummaryPreview (118) shows one of them read-only over the document preview.
//
// An export reports what happened: certificates that are not ready, a document that cannot be opened or
// saved, or a saved file that is not there, each with the failure text of its kind, before anything is
// offered for opening.

#include "views/liftgauge/core/Certificates.h"

#include <QDialog>

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;

namespace compat::ui {
class CFramerControl;
}

namespace liftgauge {

class CExportOption : public QDialog {
public:
    explicit CExportOption(QWidget* parent = nullptr);
    void SetCertificates(const Certificates* certificates) { m_certificatesOf = certificates; }
    // The report objects the export saves through (Docwright's unless a test gives others).
    void SetReportMaker(Certificates::ReportMaker maker) { m_maker = std::move(maker); }
    void OnPreview();
    void OnExport();
    void ExportCertificates();
    // The files the last export wrote (empty when it wrote none).
    const std::wstring& ColourFile() const { return m_colourFile; }
    const std::wstring& MonoFile() const { return m_monoFile; }

private:
    bool SaveOne(const std::string& source, const std::wstring& target, const wchar_t* failure);

    int m_colour = 0;
    int m_mono = 0;
    const Certificates* m_certificatesOf = nullptr;
    Certificates::ReportMaker m_maker;
    QCheckBox* m_colourBox;
    QCheckBox* m_monoBox;
    std::wstring m_colourFile, m_monoFile;
};

class CSummaryPreview : public QDialog {
public:
    explicit CSummaryPreview(QWidget* parent = nullptr);
    ~CSummaryPreview() override;
    void Init(const Certificates* certificates, CExportOption* exporter);
    int exec() override;
    bool CreateFramer();
    void ShowDocument(int mode);
    void OnModeChanged(int index);
    void OnExportButton();
    void OnClosePreview();
    int Mode() const { return m_mode; }
    // How often a document was opened (tests: a mode chosen again opens nothing).
    int Loads() const { return m_loads; }
    compat::ui::CFramerControl& Framer() { return *m_framer; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;

private:
    int m_mode = 0;
    int m_loads = 0;
    const Certificates* m_certificates = nullptr;
    CExportOption* m_exporter = nullptr;
    std::unique_ptr<compat::ui::CFramerControl> m_framer;
    QComboBox* m_modes;
};

} // namespace liftgauge
