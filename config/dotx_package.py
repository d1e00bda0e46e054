"""The pieces the build-time Word template makers share: runs, paragraphs, cells and bookmarks in the
suite's SimSun body text, an A4 page with 2 cm side margins, and the .dotx package written around a body.

Standard library only, so that the build needs nothing beyond python3.
"""
import os
import zipfile
from xml.sax.saxutils import escape

W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'

_ids = [0]


def next_id():
    """A bookmark id not yet used in this document."""
    _ids[0] += 1
    return str(_ids[0])


def bookmark(name):
    i = next_id()
    return '<w:bookmarkStart w:id="%s" w:name="%s"/><w:bookmarkEnd w:id="%s"/>' % (i, name, i)


def run(text, size=None, bold=False):
    props = ''
    if bold:
        props += '<w:b/>'
    if size:
        props += '<w:sz w:val="%d"/><w:szCs w:val="%d"/>' % (size * 2, size * 2)
    rpr = '<w:rPr><w:rFonts w:ascii="SimSun" w:eastAsia="SimSun" w:hAnsi="SimSun"/>%s</w:rPr>' % props
    return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % (rpr, escape(text))


def paragraph(content, align='left', after=120):
    return ('<w:p><w:pPr><w:spacing w:after="%d"/><w:jc w:val="%s"/></w:pPr>%s</w:p>'
            % (after, align, content))


def cell(content, width, shade=None):
    fill = '<w:shd w:val="clear" w:color="auto" w:fill="%s"/>' % shade if shade else ''
    return ('<w:tc><w:tcPr><w:tcW w:w="%d" w:type="dxa"/>%s<w:vAlign w:val="center"/></w:tcPr>%s</w:tc>'
            % (width, fill, content))


BORDERS = ''.join('<w:%s w:val="single" w:sz="4" w:space="0" w:color="000000"/>' % side
                  for side in ('top', 'left', 'bottom', 'right', 'insideH', 'insideV'))


def document(body):
    """The document part: the body's pieces on A4 with 2 cm side margins."""
    sect = ('<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1134" '
            'w:bottom="1440" w:left="1134" w:header="851" w:footer="992" w:gutter="0"/></w:sectPr>')
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<w:document xmlns:w="%s" xmlns:r="%s"><w:body>%s%s</w:body></w:document>'
            % (W, R, ''.join(body), sect))


STYLES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
          '<w:styles xmlns:w="%s"><w:docDefaults><w:rPrDefault><w:rPr>'
          '<w:rFonts w:ascii="SimSun" w:eastAsia="SimSun" w:hAnsi="SimSun" w:cs="SimSun"/>'
          '<w:sz w:val="21"/><w:szCs w:val="21"/><w:lang w:val="en-US" w:eastAsia="zh-CN"/>'
          '</w:rPr></w:rPrDefault><w:pPrDefault/></w:docDefaults>'
          '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
          '<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/>'
          '<w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar><w:left w:w="108" w:type="dxa"/>'
          '<w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style></w:styles>' % W)

CONTENT_TYPES = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/word/document.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml"/>'
    '<Override PartName="/word/styles.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
    '</Types>')

PACKAGE_RELS = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" '
    'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
    'Target="word/document.xml"/></Relationships>')

DOCUMENT_RELS = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" '
    'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" '
    'Target="styles.xml"/></Relationships>')


def write(out, document_xml):
    """Writes the template package to out; a half-written file never stands under that name."""
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    tmp = out + '.part'
    with zipfile.ZipFile(tmp, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', CONTENT_TYPES)
        z.writestr('_rels/.rels', PACKAGE_RELS)
        z.writestr('word/document.xml', document_xml)
        z.writestr('word/_rels/document.xml.rels', DOCUMENT_RELS)
        z.writestr('word/styles.xml', STYLES)
    os.replace(tmp, out)


# The bookmark tables of the harmonic tests' unit reports: rows of label cells and value bookmarks.
def table(widths, rows):
    """rows: lists of cells, each a (text, bold, shade) label or a bookmark name given as ('#name',)."""
    out = []
    for row in rows:
        cells = []
        for width, content in zip(widths, row):
            if content[0].startswith('#'):
                cells.append(cell(paragraph(bookmark(content[0][1:]), 'center', 0), width))
            else:
                cells.append(cell(paragraph(run(content[0], 10.5, content[1]), 'center', 0), width,
                                  content[2]))
        out.append('<w:tr><w:trPr><w:trHeight w:val="400"/></w:trPr>%s</w:tr>' % ''.join(cells))
    grid = ''.join('<w:gridCol w:w="%d"/>' % w for w in widths)
    return ('<w:tbl><w:tblPr><w:tblW w:w="%d" w:type="dxa"/><w:jc w:val="center"/>'
            '<w:tblBorders>%s</w:tblBorders></w:tblPr><w:tblGrid>%s</w:tblGrid>%s</w:tbl>'
            % (sum(widths), BORDERS, grid, ''.join(out)))


def label(text):
    return (text, True, 'D9D9D9')


def pairs(items):
    """Two label/value pairs a row."""
    rows = []
    for i in range(0, len(items), 2):
        row = []
        for text, name in items[i:i + 2]:
            row += [label(text), ('#' + name,)]
        while len(row) < 4:
            row.append(('', False, None))
        rows.append(row)
    return table([2200, 2300, 2200, 2300], rows)


HARMONIC_COVER = [
    ('单位名称', 'labName'), ('测试地点', 'labPosition'), ('测试人员', 'person'), ('测试仪器', 'devName'),
    ('光照强度(lx)', 'lightSensor'), ('温度(℃)', 'temperature'), ('风速(m/s)', 'airSpeed'),
    ('测试时间', 'time'), ('被测设备名称', 'mdevName'), ('被测设备编号', 'mdevSerialNumber'),
    ('被测设备制造商', 'mdevManufacturer'), ('接线方式', 'wiring'),
]
