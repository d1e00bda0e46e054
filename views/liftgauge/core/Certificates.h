#pragma once

// The lift's energy-efficiency certificate: a colour document (and a copy of it, which the preview
// opens) and a black-and-white document, filled from the two templates at their bookmarks, and the cell
// texts of the view's two analysis tables.
//
// Each view has a folder of its own under the certificate cache (made unique when the view is made, so
// that two views never overwrite or delete each other's documents), removed with the view.
//
// Threads: Generate runs on the view's evaluation thread; IsReady and the paths are read on the
// user-interface thread after it.

#include "views/liftgauge/core/LiftEvaluation.h"

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace report {
class IReport;
}

namespace liftgauge {

// The 14 bookmark texts of a certificate in their filling order, for that date ("%Y - %m - %d").
std::vector<std::pair<std::wstring, std::wstring>> CertificateTexts(const CLiftEEAnalysis& analysis,
                                                                    const LIFT_TEST_SETTINGS& settings,
                                                                    const std::wstring& date);
// The class picture of the overall class: picturesFolder + "A.png" ... "G.png".
std::string ClassPicturePath(const std::string& picturesFolder, int overallClass);
// Fills one report object: the texts at their bookmarks, then the class picture at "Image". False when
// the report refused any of them.
bool FillCertificate(report::IReport& report, const CLiftEEAnalysis& analysis,
                     const LIFT_TEST_SETTINGS& settings, const std::string& picturesFolder,
                     const std::wstring& date);
// Today as the certificate prints it.
std::wstring CertificateDate();

// The analysis tables' cells. The class table (7 rows "A" to "G", columns 0 letter and 1 to 5 the
// categories' limits) gives true with its text (empty outside); the detail table gives false, with its
// text or an empty one.
bool ClassTableText(const CLiftEEAnalysis& analysis, int row, int column, std::wstring& text);
bool DetailTableText(const CLiftEEAnalysis& analysis, const LIFT_TEST_SETTINGS& settings, int row, int column,
                     std::wstring& text);

class Certificates {
public:
    struct Paths {
        std::string colourTemplate;
        std::string monoTemplate;
        std::string pictures; // ends with '/'
        std::string cache;    // the cache folder; each object makes its own folder in it
    };
    // Makes a report object from a template (null when it cannot) and destroys one.
    struct ReportMaker {
        std::function<report::IReport*(const std::wstring& templatePath)> create;
        std::function<void(report::IReport*)> destroy;
    };

    // The installation's templates and pictures (program folder) and the data folder's cache.
    static Paths InstalledPaths();
    // Docwright's report objects.
    static ReportMaker DocwrightMaker();

    explicit Certificates(Paths paths = InstalledPaths(), ReportMaker maker = DocwrightMaker());
    virtual ~Certificates();
    Certificates(const Certificates&) = delete;
    Certificates& operator=(const Certificates&) = delete;

    // Writes the three documents. Ready only when all three were written; a run that fails (no colour
    // template, a report object that cannot be made, a refused text, picture or save) leaves no document
    // of its own behind.
    void Generate(const CLiftEEAnalysis& analysis, const LIFT_TEST_SETTINGS& settings);

    bool IsReady() const { return m_ready; }
    const std::string& GetColourPath() const { return m_colour; }
    const std::string& GetColourCopyPath() const { return m_colourCopy; }
    const std::string& GetMonoPath() const { return m_mono; }
    const std::string& Folder() const { return m_folder; }
    const Paths& GetPaths() const { return m_paths; }

private:
    bool Write(const std::string& templatePath, const std::vector<std::string>& outputs,
               const CLiftEEAnalysis& analysis, const LIFT_TEST_SETTINGS& settings, const std::wstring& date);
    void RemoveDocuments() const;

    std::atomic<bool> m_ready{false};
    Paths m_paths;
    ReportMaker m_maker;
    std::string m_folder; // this object's own folder in the cache (empty when it could not be made)
    std::string m_colour, m_colourCopy, m_mono;
};

} // namespace liftgauge
