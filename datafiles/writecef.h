#pragma once
// Writer of the moments file: one CEF 2.0 ASCII file per calculation run (header, META blocks,
// variable blocks, one record line per spin, end marker).
//
// Calling order for one run: WriteCef(iCoord); open(path); writeInitial; writeFileName;
// writeMetaStatic; writeObservatory; writeExperiment; writeGenerationDate;
// writeMetaDatasetVersion; writeMetaLogicalFileId; writeMetaVersionNumber(1);
// writeMetaFileTimeSpan; writeMetaMomentsSetup; writeMetaFileUsed per input file;
// writeMetaSetupPotential; writeMetaSetupRestrInt; the variable-block writers; beginData;
// per record writeDataVariable... endCurrentDataRecord; endData; close.
//
// Write errors. Lines are collected in a large buffer and handed to the file in big blocks, so a
// failing write (full disk, lost device) may only show when the buffer is handed over. Every
// failure is remembered: from then on status() answers -100 and so does every writer operation,
// endData() and close() included. A run must therefore check open() (-100: nothing created) and
// the result of close() (or endData(), or status()): -100 there means the file on disk is
// incomplete and must not be presented as a result.
//
// Texts from input files (paths, observatory, dataset identifiers, times) are written so that
// they cannot break a line or a quoted value: control characters become blanks and double
// quotes become single quotes. A record's time tag also has "," and "$" replaced by blanks. Numbers are written as "%g" would in the C locale (six significant digits, "."
// decimal point); NaN and infinities are written as the fill text -3.4e+38.
#include <QDateTime>
#include <QFile>
#include <QString>

#include <string>

// Buffered line output of the writer: owns the file, collects text and hands it over in
// large blocks, and remembers the first failure.
class CefOutput
{
public:
    CefOutput();
    ~CefOutput();
    CefOutput(const CefOutput&) = delete;
    CefOutput& operator=(const CefOutput&) = delete;

    bool open(const QString& path);
    // Writes to an open descriptor, which the output takes over and closes.
    bool openFd(int fd);
    // Hands over what is buffered and closes the file; false when any write failed.
    bool close();
    bool isOpen() const { return m_file.isOpen(); }
    bool failed() const { return m_failed; }

    void put(char c) { m_buf.push_back(c); }
    void put(const char* text);
    void put(const char* text, std::size_t n) { m_buf.append(text, n); }
    // Appends text as UTF-8. `quoted`: a double quote becomes a single quote. `recordField`:
    // "," and "$" become blanks. Control characters always become blanks.
    void putText(const QString& text, bool quoted, bool recordField = false);
    void putDouble(double v);
    void putInt(int v);
    // Ends the line; hands the buffer to the file once it has grown large.
    void endLine();
    // Hands the buffer to the file now.
    void flush();

private:

    QFile m_file;
    std::string m_buf;
    bool m_failed = false;
};

// Writes the lines of one variable block through the writer's output.
class WriteHeaderMetaVariable
{
public:
    explicit WriteHeaderMetaVariable(CefOutput* in) : out(in) {}
    // "START_VARIABLE = name"
    void start(const char* name);
    // three blanks, name, " = ", str unchanged
    void param(const char* name, const char* str);
    // three blanks, name, " = ", str in double quotes
    void paramQ(const char* name, const char* str);
    void paramQ(const char* name, const QString& str);
    // "END_VARIABLE = name" and "!"
    void end(const char* name);

private:
    CefOutput* out;
};

class WriteCef
{
public:
    // iCoord: coordinate-system code 0..6. Another code gives the texts of code 2 (GSE).
    explicit WriteCef(int iCoord);
    ~WriteCef();
    WriteCef(const WriteCef&) = delete;
    WriteCef& operator=(const WriteCef&) = delete;

    // Creates or replaces the file. 100, or -100 when it cannot be opened (nothing is created).
    int open(const QString& userFileName);
    // Writes to an open descriptor (taken over and closed); 100, or -100 for a bad one.
    int openFd(int fd);
    // Hands everything over and closes the file: 100 when every line reached the file,
    // -100 when any write failed or the file was never opened.
    int close();
    // 100 while the file is open (or closed cleanly) and every write so far succeeded, else -100.
    int status() const;

    // Pins the clock that writeGenerationDate reads (tests); an invalid value restores the clock.
    void setGenerationTime(const QDateTime& utc) { m_fixedTime = utc; }

    // Header and META blocks.
    int writeInitial();
    int writeFileName(const QString& file);
    int writeMetaStatic();
    int writeObservatory(const QString& tmpStr);
    int writeExperiment();
    int writeGenerationDate();
    int writeMetaDatasetVersion();
    int writeMetaLogicalFileId(const QString& fileId);
    int writeMetaVersionNumber(int iVersionNumber);
    int writeMetaFileTimeSpan(const QString& qStart, const QString& qEnd);
    int writeMetaMomentsSetup(const QString& id1, const QString& id2, int sensorCombination);
    int writeMetaFileUsed(const QString& name, const QString& file);
    int writeMetaSetupPotential(double offset1, double offset2, int offset2_units, bool usePotential);
    int writeMetaSetupRestrInt(int enStatus, int enType, int enScpType, double enLow, double enHigh,
                               int plStatus, double plLow, double plHigh);

    // Variable blocks, in column order.
    int writeTimeTagsMeta();
    int writeUsefulInfoHeader();
    int writeDensityMeta();
    int writeVelocityMeta();
    int writeVelocityParaMeta();
    int writeVelocityPerpMeta();
    int writeEnergyFluxMeta();
    int writeEnergyFluxParaMeta();
    int writeEnergyFluxPerpMeta();
    int writeHeatFluxMeta();
    int writeHeatFluxParaMeta();
    int writeHeatFluxPerpMeta();
    int writePressureMeta();
    int writeTempMeta();
    int writeTempParaMeta();
    int writeTempPerpMeta();
    int writeCurrentMeta();
    int writeCurrentParaMeta();
    int writeCurrentPerpMeta();
    int writeMagFieldMeta();
    int writePotentialMeta();
    int writeMetaStatusVariables();
    // Scalar magnitude blocks; no record carries their columns.
    int writeCurrentMagMeta();
    int writeCurrentParaMagMeta();
    int writeCurrentPerpMagMeta();
    int writeVelocityMagMeta();
    int writeVelocityParaMagMeta();
    int writeVelocityPerpMagMeta();

    // Data section.
    int beginData();
    // Opens a record line with its time tag (no separator before it).
    int writeDataVariable(const QString& ptr);
    // Writes "," and the number text of each of the `size` values (nothing when size <= 0).
    int writeDataVariable(int size, const double* ptr);
    int writeDataVariable(int size, const float* ptr);
    int writeDataVariable(int size, const int* ptr);
    // " $" and the line break.
    int endCurrentDataRecord();
    // "End_of_Data"; also hands the buffer to the file so that a failed write shows here.
    int endData();

    // Prefix of the moment blocks' FIELDNAM, set by writeMetaMomentsSetup.
    const QString& fieldNameComponent() const { return fieldNameComp; }
    const char* frameText() const { return str_F; }
    const char* coordinateSystemText() const { return str_CS; }
    const char* shortFrameText() const { return str_C; }

private:
    int result() const;
    void line(const char* text);
    void metaBlock(const char* name, const char* entryPrefix, const QString& value, bool quoted);
    void scalarBlock(const char* name, const char* property, const char* catdesc, const char* units,
                     const char* si, const char* min, const char* max, const char* lablaxis,
                     bool significantDigits);
    struct VectorBlock;
    void vectorBlock(const VectorBlock& b);

    const char* spacing = ",";
    QString fieldNameComp;
    char str_F[50];
    char str_CS[50];
    char str_C[50];
    CefOutput out;
    QDateTime m_fixedTime;
    bool m_opened = false;
};
