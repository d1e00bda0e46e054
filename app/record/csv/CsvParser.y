/* The grammar of instrument CSV text (headers and records) with its actions. A pure parser: all state is
   in the csv_parser object it is given. */
%require "3.2"
%define api.pure full
%define api.prefix {csvyy}
%define api.location.type {csv_parser_util::CsvLocation}
%define parse.error verbose
%locations
%defines
%expect 3

%parse-param {csv_parser_util::csv_parser& self} {csv_parser_util::csv_scanner& scanner}
%lex-param {csv_parser_util::csv_scanner& scanner}

%code requires {
#include "app/record/csv/CsvFrame.h"
#include "app/record/csv/CsvScanner.h"
#include "app/record/csv/CsvSettings.h"
#include "base/records/QwDataHdr.h"

#include <string>
#include <vector>

namespace csv_parser_util {
class csv_parser;
// A date (year, month, day) or a time (hour, minute, second).
struct CsvTriple {
    int32_t a = 0, b = 0, c = 0;
};
} // namespace csv_parser_util
}

%code {
#include "app/record/csv/CsvParser.h"
#include "app/record/csv/CsvRecordReader.h"

#include <cmath>
#include <memory>

// The parser's stack never grows: left recursion keeps it shallow for any input.
#define YYINITDEPTH 200
#define YYMAXDEPTH 200

namespace {

int csvyylex(CSVYYSTYPE* value, csv_parser_util::CsvLocation* location, csv_parser_util::csv_scanner& scanner)
{
    return scanner.lex(value, location);
}

void csvyyerror(csv_parser_util::CsvLocation* location, csv_parser_util::csv_parser& self,
                csv_parser_util::csv_scanner&, const char* message)
{
    self.error(*location, message);
}

using record::CsvFrame;
using record::CsvProcessed;

CsvFrame* NewProcessedFrame(csv_parser_util::csv_parser& self)
{
    auto* frame = new CsvFrame;
    frame->processed = std::make_unique<CsvProcessed>(self.channels(), self.groups());
    return frame;
}

void EnsureProcessed(csv_parser_util::csv_parser& self, CsvFrame& frame)
{
    if (!frame.processed)
        frame.processed = std::make_unique<CsvProcessed>(self.channels(), self.groups());
}

void SetDate(csv_parser_util::csv_parser& self, const csv_parser_util::CsvTriple& d)
{
    record::SetCsvDate(self.recordTime, d.a, d.b, d.c);
}

void SetTime(csv_parser_util::csv_parser& self, const csv_parser_util::CsvTriple& t, double milliseconds)
{
    record::SetCsvTime(self.recordTime, t.a, t.b, t.c, milliseconds);
}

// Values of each item of a line: number k for item k (from `first` on), 0 for a short line.
void StoreLine(CsvFrame* frame, const std::vector<record::CsvItem>& items, const std::vector<double>& numbers,
               size_t first, size_t shift)
{
    record::StoreCsvLine(frame, items, numbers, first, shift);
}

} // namespace
}

%union {
    std::string* text;
    int32_t integer;
    double real;
    record::CsvFrame* frame;
    QW_DATA_HDR* header;
    std::vector<std::vector<double>>* rows;
    std::vector<double>* numbers;
    std::vector<std::string>* texts;
    std::vector<record::CsvQuantity>* quantities;
    std::vector<record::CsvItem>* items;
    csv_parser_util::CsvTriple* triple;
    record::CsvItem* item;
    record::CsvQuantity* quantity;
}

%token END 0 "$end"
%token <text> TSTRING 258 TFUNC 259 TFUNCINFO 260
%token <integer> TINTEGER 261
%token <real> TDOUBLE 262
%token TCHG_FIELD 263 TCHG_LINE 264 TQUOTE 265 TSLASH 266 TCOLON 267 TSTARS 268 TDEVICEVER 269 TCONFIG 270
%token TNORMAL_DATA 271 THRM_DATA 272 TMOTOR_DATA 273 TWAVE_DATA 274 TIEC_HRM_DATA 275

%type <frame> frame_data normal_data hrm_data motor_data wave_data iec_hrm_data
%type <header> data_header
%type <rows> hrm_data_list
%type <numbers> multdata_lst data_list
%type <texts> wiredata_lst string_data_list
%type <quantities> unitdata_lst
%type <items> item_list
%type <triple> date time
%type <item> data_item
%type <text> string_data_item wire_data
%type <quantity> unit_data
%type <real> floatpoint
%type <integer> integer

%destructor { delete $$; } <text> <frame> <header> <rows> <numbers> <texts> <quantities> <items> <triple> <item> <quantity>

%start csv_data

%%

csv_data
    : %empty
    | csv_data dev_version
    | csv_data dev_config {
          self.out() = record::BuildCsvQwInfo(self.settings(), self.source());
      }
    | csv_data frame_data {
          // The record time is stamped when the whole text has parsed.
          self.result.reset($2);
      }
    ;

dev_version
    : TQUOTE TDEVICEVER TQUOTE TCHG_LINE
    | dev_version data_item TCHG_FIELD data_item TCHG_LINE { delete $2; delete $4; }
    | dev_version data_item TCHG_FIELD date TCHG_LINE { delete $2; delete $4; }
    | dev_version data_item TCHG_FIELD time TCHG_LINE { delete $2; delete $4; }
    | dev_version data_item TCHG_FIELD floatpoint TCHG_LINE { delete $2; }
    ;

dev_config
    : TQUOTE TCONFIG TQUOTE TCHG_LINE
    | dev_config TSTRING unitdata_lst TCHG_LINE {
          record::ApplyCsvUnitSetting(self.settings(), *$3, *$2); delete $2; delete $3;
      }
    | dev_config TSTRING wiredata_lst TCHG_LINE {
          record::ApplyCsvTextSetting(self.settings(), *$3, *$2); delete $2; delete $3;
      }
    | dev_config TSTRING data_list TCHG_LINE {
          record::ApplyCsvNumberSetting(self.settings(), *$3, *$2); delete $2; delete $3;
      }
    | dev_config TSTRING string_data_list TCHG_LINE {
          record::ApplyCsvTextSetting(self.settings(), *$3, *$2); delete $2; delete $3;
      }
    | dev_config TFUNC TFUNCINFO TCHG_LINE {
          record::ApplyCsvFunctionSwitch(self.settings(), *$3, *$2); delete $2; delete $3;
      }
    ;

frame_data
    : TSTARS TCHG_LINE { $$ = new CsvFrame; }
    | frame_data data_header {
          $$ = $1; $$->header = std::move(*$2); delete $2;
      }
    | frame_data normal_data {
          $$ = $1;
          if ($2)
              $$->processed = std::move($2->processed);
          delete $2;
      }
    | frame_data hrm_data {
          $$ = $1; EnsureProcessed(self, *$$);
          if ($2 && $2->processed && $2->processed->harmonicArrays)
              $$->processed->harmonicArrays = std::move($2->processed->harmonicArrays);
          delete $2;
      }
    | frame_data motor_data {
          $$ = $1; EnsureProcessed(self, *$$);
          if ($2 && $2->processed && $2->processed->motor)
              $$->processed->motor = $2->processed->motor;
          delete $2;
      }
    | frame_data wave_data {
          $$ = $1;
          if ($2 && $2->samples)
              $$->samples = std::move($2->samples);
          delete $2;
      }
    | frame_data iec_hrm_data {
          $$ = $1; EnsureProcessed(self, *$$);
          if ($2 && $2->processed && $2->processed->iec)
              $$->processed->iec = std::move($2->processed->iec);
          delete $2;
      }
    ;

data_header
    : data_item TCHG_FIELD integer {
          $$ = new QW_DATA_HDR(QW_DATA_HDR::Create(self.channels())); delete $1;
      }
    | data_header TCHG_FIELD data_item TCHG_FIELD date {
          $$ = $1; SetDate(self, *$5); delete $3; delete $5;
      }
    | data_header TCHG_FIELD data_item TCHG_FIELD time TCHG_FIELD unit_data {
          $$ = $1; SetTime(self, *$5, $7->value); delete $3; delete $5; delete $7;
      }
    | data_header TCHG_FIELD data_item TCHG_FIELD time TCHG_LINE {
          $$ = $1; delete $3; delete $5;
      }
    ;

normal_data
    : TQUOTE TNORMAL_DATA TQUOTE TCHG_LINE { $$ = nullptr; self.sectionKind = record::kCsvNormal; }
    | normal_data item_list TCHG_LINE data_list TCHG_LINE {
          $$ = $1 ? $1 : NewProcessedFrame(self);
          StoreLine($$, *$2, *$4, 0, 0);
          delete $2; delete $4;
      }
    | normal_data TSTRING item_list TCHG_LINE integer TCHG_FIELD date TCHG_FIELD time TCHG_FIELD unit_data
      TCHG_FIELD time data_list TCHG_LINE {
          $$ = $1 ? $1 : NewProcessedFrame(self);
          SetDate(self, *$7);
          SetTime(self, *$9, $11->value);
          StoreLine($$, *$3, *$14, 4, 4);
          delete $2; delete $3; delete $7; delete $9; delete $11; delete $13; delete $14;
      }
    | normal_data TSTRING item_list TCHG_LINE integer TCHG_FIELD date TCHG_FIELD time TCHG_FIELD unit_data
      TCHG_FIELD time TCHG_LINE {
          $$ = $1;
          SetDate(self, *$7);
          SetTime(self, *$9, $11->value);
          delete $2; delete $3; delete $7; delete $9; delete $11; delete $13;
      }
    ;

hrm_data
    : TQUOTE THRM_DATA TQUOTE TCHG_LINE { $$ = nullptr; self.sectionKind = record::kCsvHarmonic; }
    | hrm_data item_list TCHG_LINE hrm_data_list {
          $$ = $1;
          if (!$$) {
              $$ = NewProcessedFrame(self);
              $$->processed->harmonicArrays = std::make_unique<record::CsvHarmonicArrays>(self.channels());
          }
          std::vector<double> column;
          for (size_t k = 0; k < $2->size(); ++k) {
              column.clear();
              for (const auto& row : *$4)
                  column.push_back(k < row.size() ? row[k] : 0.0);
              record::StoreCsvItemValues($$, column, (*$2)[k]);
          }
          delete $2; delete $4;
      }
    ;

motor_data
    : TQUOTE TMOTOR_DATA TQUOTE TCHG_LINE { $$ = nullptr; self.sectionKind = record::kCsvMotor; }
    | motor_data item_list TCHG_LINE data_list TCHG_LINE {
          $$ = $1;
          if (!$$) {
              $$ = NewProcessedFrame(self);
              $$->processed->motor = QwMotorData{};
          }
          StoreLine($$, *$2, *$4, 0, 0);
          delete $2; delete $4;
      }
    ;

wave_data
    : TQUOTE TWAVE_DATA TQUOTE TCHG_LINE {
          $$ = new CsvFrame;
          $$->samples = QW_DATA::Create(self.channels(), record::kCsvWaveSamples);
          self.sectionKind = record::kCsvWave;
      }
    | wave_data data_item TCHG_LINE multdata_lst {
          $$ = $1; record::StoreCsvItemValues($$, *$4, *$2); delete $2; delete $4;
      }
    ;

iec_hrm_data
    : TQUOTE TIEC_HRM_DATA TQUOTE TCHG_LINE { $$ = nullptr; self.sectionKind = record::kCsvIec; }
    | iec_hrm_data TCHG_FIELD data_item item_list TCHG_LINE data_list TCHG_LINE {
          $$ = $1;
          if (!$$) {
              $$ = NewProcessedFrame(self);
              $$->processed->iec = std::make_unique<record::CsvIecTables>(self.channels());
          }
          if (!$6->empty())
              record::StoreCsvItemValue($$, $6->front(), *$3);
          StoreLine($$, *$4, *$6, 0, static_cast<size_t>(-1));
          delete $3; delete $4; delete $6;
      }
    | iec_hrm_data TCHG_FIELD data_item data_list TCHG_LINE {
          $$ = $1;
          if (!$$) {
              $$ = NewProcessedFrame(self);
              $$->processed->iec = std::make_unique<record::CsvIecTables>(self.channels());
          }
          record::StoreCsvItemValues($$, *$4, *$3);
          delete $3; delete $4;
      }
    ;

hrm_data_list
    : integer data_list TCHG_LINE { $$ = new std::vector<std::vector<double>>; $$->push_back(std::move(*$2)); delete $2; }
    | hrm_data_list integer data_list TCHG_LINE { $$ = $1; $$->push_back(std::move(*$3)); delete $3; }
    ;

multdata_lst
    : data_list TCHG_LINE { $$ = $1; }
    | multdata_lst data_list TCHG_LINE { $$ = $1; $$->insert($$->end(), $2->begin(), $2->end()); delete $2; }
    ;

wiredata_lst
    : TCHG_FIELD wire_data { $$ = new std::vector<std::string>; $$->push_back(std::move(*$2)); delete $2; }
    | wiredata_lst TCHG_FIELD wire_data { $$ = $1; $$->push_back(std::move(*$3)); delete $3; }
    ;

unitdata_lst
    : TCHG_FIELD unit_data { $$ = new std::vector<record::CsvQuantity>; $$->push_back(std::move(*$2)); delete $2; }
    | unitdata_lst TCHG_FIELD unit_data { $$ = $1; $$->push_back(std::move(*$3)); delete $3; }
    ;

data_list
    : TCHG_FIELD integer { $$ = new std::vector<double>; $$->push_back($2); }
    | TCHG_FIELD floatpoint { $$ = new std::vector<double>; $$->push_back($2); }
    | data_list TCHG_FIELD integer { $$ = $1; $$->push_back($3); }
    | data_list TCHG_FIELD floatpoint { $$ = $1; $$->push_back($3); }
    | data_list TSLASH { $$ = $1; }
    ;

item_list
    : TCHG_FIELD data_item { $$ = new std::vector<record::CsvItem>; $$->push_back(*$2); delete $2; }
    | item_list TCHG_FIELD data_item { $$ = $1; $$->push_back(*$3); delete $3; }
    ;

string_data_list
    : TCHG_FIELD string_data_item { $$ = new std::vector<std::string>; $$->push_back(std::move(*$2)); delete $2; }
    | string_data_list TCHG_FIELD string_data_item { $$ = $1; $$->push_back(std::move(*$3)); delete $3; }
    ;

date
    : integer TSLASH integer TSLASH integer { $$ = new csv_parser_util::CsvTriple{$1, $3, $5}; }
    ;

time
    : integer TCOLON integer TCOLON integer { $$ = new csv_parser_util::CsvTriple{$1, $3, $5}; }
    ;

data_item
    : TSTRING integer {
          $$ = new record::CsvItem(record::FindCsvItemByName(*$1, self.sectionKind));
          $$->element = record::CsvElementOf($2);
          delete $1;
      }
    | TSTRING {
          $$ = new record::CsvItem(record::FindCsvItemByName(*$1, self.sectionKind));
          delete $1;
      }
    ;

string_data_item
    : TSTRING integer { $$ = $1; $$->append(std::to_string($2)); }
    | TSTRING { $$ = $1; }
    ;

wire_data
    : integer TSTRING integer TSTRING {
          $$ = new std::string(std::to_string($1) + *$2 + std::to_string($3) + *$4); delete $2; delete $4;
      }
    ;

unit_data
    : floatpoint TSTRING { $$ = new record::CsvQuantity{$1, std::move(*$2)}; delete $2; }
    | integer TSTRING { $$ = new record::CsvQuantity{static_cast<double>($1), std::move(*$2)}; delete $2; }
    ;

floatpoint
    : TDOUBLE { $$ = $1; }
    ;

integer
    : TINTEGER { $$ = $1; }
    ;

%%

namespace csv_parser_util {

csv_parser::csv_parser(csv_scanner& scanner, const QwInfo* source, std::string& error,
                       qwdata::qwdata_frame& holder, std::optional<QwInfo>& out)
    : m_scanner(scanner), m_source(source), m_error(error), m_holder(holder), m_out(out)
{
    // Frames are made for at most the channels and groups a processed record can hold.
    if (source) {
        m_channels = std::min<uint32_t>(source->channel(), QW_DATA_EX::kMaxElements);
        m_groups = std::min<uint32_t>(source->max_element_group(), QW_DATA_EX::kMaxGroups);
    }
}

csv_parser::~csv_parser() = default;

void csv_parser::error(const CsvLocation& l, const std::string& message)
{
    m_error += "Error: " + message + " line(" + std::to_string(l.first_line) + ", " +
               std::to_string(l.first_column) + ")" + " to line(" + std::to_string(l.last_line) + ", " +
               std::to_string(l.last_column) + ")" + "\r\n";
}

int csv_parser::parse()
{
    // A record is read by the record reader when it knows the whole text; the grammar reads the rest and
    // gives the errors.
    if (!m_grammarOnly && m_scanner.fresh()) {
        record::CsvRecordReader reader(m_scanner.text(), m_channels, m_groups);
        record::CsvFrame frame;
        QwFrameTime time = recordTime;
        int kind = sectionKind;
        bool read = false;
        try {
            read = reader.Read(frame, time, kind);
        } catch (const std::bad_alloc&) {
            read = false;
        }
        if (read) {
            m_readByRecordReader = true;
            recordTime = time;
            sectionKind = kind;
            if (!record::MaterializeCsvFrame(frame, m_holder)) {
                m_error += "Error: out of memory\r\n";
                return 2;
            }
            m_holder.frame()->frame_time = recordTime;
            return 0;
        }
    }
    m_readByRecordReader = false;
    int status = 1;
    try {
        status = csvyyparse(*this, m_scanner);
    } catch (const std::bad_alloc&) {
        m_error += "Error: out of memory\r\n";
        result.reset();
        return 2;
    }
    if (!m_scanner.fatal().empty()) {
        m_error = "Error: " + m_scanner.fatal() + "\r\n";
        result.reset();
        return 1;
    }
    if (status != 0) {
        result.reset();
        return status;
    }
    if (result) {
        const bool laidOut = record::MaterializeCsvFrame(*result, m_holder);
        result.reset();
        if (!laidOut) {
            m_error += "Error: out of memory\r\n";
            return 2;
        }
        m_holder.frame()->frame_time = recordTime;
    }
    return 0;
}

} // namespace csv_parser_util
