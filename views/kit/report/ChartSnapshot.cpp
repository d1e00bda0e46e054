/*
 * Paints a chart into numbered JPEG files inside a temporary folder. Capture yields nothing until
 * Begin has succeeded, and End drops folder, list and chart together, which is why Begin runs it
 * first.
 */
#include "views/kit/report/ChartSnapshot.h"

#include "chart/IChartform.h"
#include "compat/package/FolderPacker.h"

#include <QImage>
#include <QPainter>
#include <QString>

namespace tabulon {

bool ChartSnapshot::Begin(chart::IChartform* form)
{
    End();
    if (!form || !form->GetHwnd())
        return false;
    m_folder = compat::package::MakeUniqueTempFolder("trend-pictures");
    if (m_folder.empty())
        return false;
    m_form = form;
    m_next = 0;
    return true;
}

std::wstring ChartSnapshot::Capture()
{
    if (!m_form || !m_form->GetHwnd() || m_folder.empty())
        return {};
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    picture.fill(Qt::black);
    {
        // The inner block destroys the painter before the image is saved.
        QPainter p(&picture);
        m_form->DrawTo(&p, 0, 0, kWidth, kHeight);
    }
    // The number advances even when the save fails: after 1.jpeg fails, the next is 2.jpeg.
    const QString path = QString::fromStdString(m_folder) + QStringLiteral("/%1.jpeg").arg(m_next++);
    if (!picture.save(path, "JPEG"))
        return {};
    m_files.push_back(path.toStdWString());
    return m_files.back();
}

void ChartSnapshot::End()
{
    if (!m_folder.empty())
        compat::package::DeleteFolderTree(m_folder);
    m_folder.clear();
    m_files.clear();
    m_form = nullptr;
}

} // namespace tabulon
