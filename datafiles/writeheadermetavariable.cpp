// Variable blocks of the moments file: one block per record column, in column order.
#include "writecef.h"

#include "misc.h"

#include <cstdio>
#include <iterator>

// Writes the line that opens a variable block. Nothing here reports a failure: CefOutput remembers
// it, and the calling writer learns of it through result().
void WriteHeaderMetaVariable::start(const char* name)
{
    out->put("START_VARIABLE = ");
    out->put(name);
    out->endLine();
}

// The value is written exactly as given, so callers that need quotes must pass them inside str, as
// the REPRESENTATION_1 and LABEL_1 lists do ("\"Vx\", \"Vy\", \"Vz\"").
void WriteHeaderMetaVariable::param(const char* name, const char* str)
{
    out->put("   ");
    out->put(name);
    out->put(" = ");
    out->put(str);
    out->endLine();
}

// Unlike the QString overload, this one does not pass the text through putText, so str must not
// contain a double quote or a line break. Every caller in this file passes a literal, a formatted
// catdesc, or the writer's own frame texts.
void WriteHeaderMetaVariable::paramQ(const char* name, const char* str)
{
    out->put("   ");
    out->put(name);
    out->put(" = \"");
    out->put(str);
    out->put('"');
    out->endLine();
}

// putText with quoted=true turns a double quote into a single quote and control characters into
// blanks. This lets text derived from input, such as FIELDNAM built from fieldNameComp, never
// close the quoted value early or split the line.
void WriteHeaderMetaVariable::paramQ(const char* name, const QString& str)
{
    out->put("   ");
    out->put(name);
    out->put(" = \"");
    out->putText(str, true);
    out->put('"');
    out->endLine();
}

// Closes the block and adds a lone "!" line, so consecutive blocks are always separated by one
// such line.
void WriteHeaderMetaVariable::end(const char* name)
{
    out->put("END_VARIABLE = ");
    out->put(name);
    out->endLine();
    out->put("!");
    out->endLine();
}

namespace {

// Builds the FIELDNAM value as prefix, ": ", then the axis label. For example, comp "abc" with
// lablaxis "Ne" gives "abc: Ne". If writeMetaMomentsSetup has not run yet, comp is empty and the
// result is ": Ne".
QString fieldName(const QString& comp, const char* lablaxis)
{
    return comp + QStringLiteral(": ") + QLatin1String(lablaxis);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Time tags, modes, status

int WriteCef::writeTimeTagsMeta()
{
    // Each writer begins with this guard, so it writes nothing and returns the failure status when
    // the file was never opened or is already closed.
    if (!out.isOpen())
        return kStatusFail;
    WriteHeaderMetaVariable v(&out);
    v.start("time_tags");
    v.paramQ("PARAMETER_TYPE", "Support_Data");
    v.paramQ("CATDESC", "Epoch Time of ORLIX data record (for one ORLIX spin)");
    v.paramQ("UNITS", "s");
    v.paramQ("SI_CONVERSION", "1.0>s");
    v.param("SIZES", "1");
    // DELTA_PLUS and DELTA_MINUS refer to the two delta blocks written below by name, so those
    // names must stay identical in kDeltas.
    v.paramQ("DELTA_PLUS", "time_tags_DeltaUpper");
    v.paramQ("DELTA_MINUS", "time_tags_DeltaLower");
    v.param("VALUE_TYPE", "ISO_TIME");
    v.param("SIGNIFICANT_DIGITS", "24");
    v.param("FILLVAL", "9999-12-31T23:59:59.999Z");
    v.paramQ("LABLAXIS", "Data Epoch");
    v.end("time_tags");

    struct Delta
    {
        const char* name;
        const char* catdesc;
        const char* lablaxis;
    };
    // The lower delta block is written before the upper one. Unlike time_tags, neither delta
    // carries DEPEND_0.
    static constexpr Delta kDeltas[] = {
        {"time_tags_DeltaLower", "Actual Lower Epoch Edge = time_tags - time_tags_DeltaLower",
         "Data Epoch Lower Delta"},
        {"time_tags_DeltaUpper", "Actual Upper Epoch Edge = time_tags + time_tags_DeltaUpper",
         "Data Epoch Upper Delta"},
    };
    for (const Delta& d : kDeltas) {
        v.start(d.name);
        v.paramQ("PARAMETER_TYPE", "Support_Data");
        v.paramQ("CATDESC", d.catdesc);
        v.paramQ("UNITS", "s");
        v.paramQ("SI_CONVERSION", "1.0>s");
        v.param("SIZES", "1");
        v.param("VALUE_TYPE", "FLOAT");
        v.param("SIGNIFICANT_DIGITS", "4");
        v.param("FILLVAL", "-1");
        v.paramQ("LABLAXIS", d.lablaxis);
        v.end(d.name);
    }
    // result() gives the writer's status. Because lines are only buffered here, a write failure
    // for these lines may first show at a later call.
    return result();
}

int WriteCef::writeUsefulInfoHeader()
{
    if (!out.isOpen())
        return kStatusFail;
    struct Mode
    {
        const char* name;
        const char* catdesc;
        const char* fieldnam;
        const char* lablaxis;
    };
    // The six mode blocks are written in this array's order, which is their column order in the
    // records. All six share the same 0..2 scale.
    static constexpr Mode kModes[] = {
        {"Mode_Sensor", "ORLIX Sensor from which Data is collected (0 = KOVA, 1 = TIRU, 2 = Both)",
         "Sensor (0=KOVA,1=TIRU,2=Both)", "Sensor"},
        {"Mode_SweepMode_KOVA", "KOVA Sweep Mode (0 = Off/Fixed, 1 = LAR, 2 = HAR, 3 = MAR)", "Sweep Mode KOVA",
         "Sweep Mode KOVA"},
        {"Mode_SweepMode_TIRU", "TIRU Sweep Mode (0 = Off/Fixed, 1 = LAR, 2 = HAR, 3 = MAR)", "Sweep Mode TIRU",
         "Sweep Mode TIRU"},
        {"Mode_TopRegionSensor", "Sensor used for Top Energy Region (0 = KOVA, 1 = TIRU, 2 = average)",
         "Sensor (top region)", "Sensor (top region)"},
        {"Mode_OverlapRegionSensor", "Sensor used for Overlap Energy Region (0 = KOVA, 1 = TIRU, 2 = average)",
         "Sensor (overlap region)", "Sensor (overlap region)"},
        {"Mode_BottomRegionSensor", "Sensor used for Bottom Energy Region (0 = KOVA, 1 = TIRU, 2 = average)",
         "Sensor (bottom region)", "Sensor (bottom region)"},
    };
    WriteHeaderMetaVariable v(&out);
    // The flag is true only for the first entry, Mode_Sensor, so the DISPLAYTYPE line is skipped
    // for it alone.
    bool first = true;
    for (const Mode& m : kModes) {
        v.start(m.name);
        v.paramQ("PARAMETER_TYPE", "Support_Data");
        v.paramQ("CATDESC", m.catdesc);
        v.paramQ("UNITS", "Unitless");
        v.paramQ("SI_CONVERSION", "1>unitless");
        v.paramQ("FRAME", "scalar>na");
        v.param("SIZES", "1");
        v.param("DEPEND_0", "time_tags");
        v.param("VALUE_TYPE", "INT");
        v.param("SIGNIFICANT_DIGITS", "1");
        v.param("FILLVAL", "-1");
        v.param("QUALITY", "0");
        v.paramQ("FIELDNAM", m.fieldnam);
        v.paramQ("LABLAXIS", m.lablaxis);
        v.param("SCALEMIN", "0");
        v.param("SCALEMAX", "2");
        v.paramQ("SCALETYP", "Linear");
        if (!first) // Mode_Sensor has no DISPLAYTYPE
            v.paramQ("DISPLAYTYPE", "Time_Series");
        v.end(m.name);
        first = false;
    }
    return result();
}

int WriteCef::writeMetaStatusVariables()
{
    if (!out.isOpen())
        return kStatusFail;
    struct Status
    {
        const char* name;
        const char* text;
    };
    static constexpr Status kStatus[] = {
        {"Status_Quality_KOVA", "KOVA Status: Quality"},
        {"Status_CountStats_KOVA", "KOVA Status: Count Statistics"},
        {"Status_DatastreamErrors_KOVA", "KOVA Status: Datastream Errors"},
        {"Status_Quality_TIRU", "TIRU Status: Quality"},
        {"Status_CountStats_TIRU", "TIRU Status: Count Statistics"},
        {"Status_DatastreamErrors_TIRU", "TIRU Status: Datastream Errors"},
        {"Status_InterferenceFromEFW", "Status: Interference from EFW"},
        {"Status_InterferenceFromWHI", "Status: Interference from WHI"},
        {"Status_Eclipse", "Status: Eclipse"},
    };
    WriteHeaderMetaVariable v(&out);
    // An index loop is used instead of a range-for because entry 3 needs a different SCALETYP
    // form. Reordering kStatus would move that exception onto another block.
    for (std::size_t i = 0; i < std::size(kStatus); ++i) {
        const Status& s = kStatus[i];
        v.start(s.name);
        // In these blocks VALUE_TYPE comes before PARAMETER_TYPE, and DEPEND_0 is quoted and comes
        // near the end. This line order differs from the mode blocks and is kept as written.
        v.param("VALUE_TYPE", "INT");
        v.paramQ("PARAMETER_TYPE", "Support_Data");
        v.paramQ("CATDESC", s.text);
        v.paramQ("UNITS", "Unitless");
        v.paramQ("SI_CONVERSION", "1>unitless");
        v.paramQ("FRAME", "scalar>na");
        v.param("SIZES", "1");
        v.param("SIGNIFICANT_DIGITS", "3");
        v.param("FILLVAL", "-1");
        v.param("QUALITY", "0");
        v.param("SCALEMIN", "0");
        v.param("SCALEMAX", "255");
        if (i == 3) // the TIRU quality block carries it bare
            v.param("SCALETYP", "Linear");
        else
            v.paramQ("SCALETYP", "Linear");
        v.paramQ("DISPLAYTYPE", "Time_Series");
        v.paramQ("DEPEND_0", "time_tags");
        v.paramQ("LABLAXIS", s.text);
        v.paramQ("FIELDNAM", s.text);
        v.end(s.name);
    }
    return result();
}

// ---------------------------------------------------------------------------------------------
// Scalar moments

void WriteCef::scalarBlock(const char* name, const char* property, const char* catdesc, const char* units,
                           const char* si, const char* min, const char* max, const char* lablaxis,
                           bool significantDigits)
{
    // Shared layout for one-column float blocks. A null min or max leaves out its SCALE line, and
    // significantDigits false leaves out SIGNIFICANT_DIGITS. FIELDNAM depends on fieldNameComp, so
    // writeMetaMomentsSetup must run before any of these writers.
    WriteHeaderMetaVariable v(&out);
    v.start(name);
    v.paramQ("PARAMETER_TYPE", "Data");
    v.paramQ("ENTITY", "Electron");
    v.paramQ("PROPERTY", property);
    v.paramQ("CATDESC", catdesc);
    v.paramQ("UNITS", units);
    v.paramQ("SI_CONVERSION", si);
    v.paramQ("FRAME", "scalar>na");
    v.param("SIZES", "1");
    v.param("DEPEND_0", "time_tags");
    v.param("VALUE_TYPE", "FLOAT");
    if (significantDigits)
        v.param("SIGNIFICANT_DIGITS", "8");
    // This fill value matches the fill text -3.4e+38 that the data writers put for NaN or infinite
    // values.
    v.param("FILLVAL", "-3.4E38");
    v.param("QUALITY", "0");
    if (min)
        v.param("SCALEMIN", min);
    if (max)
        v.param("SCALEMAX", max);
    v.paramQ("SCALETYP", "Linear");
    v.paramQ("DISPLAYTYPE", "Time_Series");
    v.paramQ("LABLAXIS", lablaxis);
    v.paramQ("FIELDNAM", fieldName(fieldNameComp, lablaxis));
    v.end(name);
}

int WriteCef::writeDensityMeta()
{
    if (!out.isOpen())
        return kStatusFail;
    // The SI factor 1.0E6 converts the unit: 1 cm^-3 is 10^6 particles per m^-3. The scale runs
    // from 1 to 100.
    scalarBlock("Data_Density", "Number_Density", "Electron Density", "cm^-3", "1.0E6>(particles)m^-3", "1E0",
                "1E2", "Ne", true);
    return result();
}

int WriteCef::writeTempMeta()
{
    if (!out.isOpen())
        return kStatusFail;
    // Temperatures are given in MK, so 1.0E6 converts to K. For example, 2 MK on the 0..5 scale is
    // 2e6 K.
    scalarBlock("Data_Temperature", "Temperature", "Electron Temperature", "MK", "1.0E6>K", "0", "5", "Te", true);
    return result();
}

int WriteCef::writeTempParaMeta()
{
    if (!out.isOpen())
        return kStatusFail;
    // Passing false leaves out the SIGNIFICANT_DIGITS line for both the parallel and the
    // perpendicular temperature blocks.
    scalarBlock("Data_Temperature_ComponentParallelToMagField", "Temperature", "Electron Temperature (para)", "MK",
                "1.0E6>K", "0", "5", "Te (para)", false);
    return result();
}

int WriteCef::writeTempPerpMeta()
{
    if (!out.isOpen())
        return kStatusFail;
    scalarBlock("Data_Temperature_ComponentPerpendicularToMagField", "Temperature", "Electron Temperature (perp)",
                "MK", "1.0E6>K", "0", "5", "Te (perp)", false);
    return result();
}

// Magnitude blocks: declared for completeness, no record column belongs to them.
int WriteCef::writeCurrentMagMeta()
{
    if (!out.isOpen())
        return kStatusFail;
    // Null min and max mean no SCALEMIN or SCALEMAX line is written for any of the six magnitude
    // blocks.
    scalarBlock("Data_Current_Magnitude", "Current", "Electron Current Magnitude", "A/m^2", "1.0>A m^-2", nullptr,
                nullptr, "|Je|", true);
    return result();
}

int WriteCef::writeCurrentParaMagMeta()
{
    if (!out.isOpen())
        return kStatusFail;
    scalarBlock("Data_Current_Para_Magnitude", "Current", "Electron Current Magnitude (para)", "A/m^2",
                "1.0>A m^-2", nullptr, nullptr, "|Je| (para)", true);
    return result();
}

int WriteCef::writeCurrentPerpMagMeta()
{
    if (!out.isOpen())
        return kStatusFail;
    scalarBlock("Data_Current_Perp_Magnitude", "Current", "Electron Current Magnitude (perp)", "A/m^2",
                "1.0>A m^-2", nullptr, nullptr, "|Je| (perp)", true);
    return result();
}

int WriteCef::writeVelocityMagMeta()
{
    if (!out.isOpen())
        return kStatusFail;
    // The velocity factor 1.0E3 turns km s^-1 into m s^-1. For example, 600 km s^-1 is 6e5 m s^-1.
    scalarBlock("Data_Velocity_Magnitude", "Velocity", "Electron Velocity Magnitude", "km s^-1", "1.0E3>m s^-1",
                nullptr, nullptr, "|Ve|", true);
    return result();
}

int WriteCef::writeVelocityParaMagMeta()
{
    if (!out.isOpen())
        return kStatusFail;
    scalarBlock("Data_Velocity_Para_Magnitude", "Velocity", "Electron Velocity Magnitude (para)", "km s^-1",
                "1.0E3>m s^-1", nullptr, nullptr, "|Ve| (para)", true);
    return result();
}

int WriteCef::writeVelocityPerpMagMeta()
{
    if (!out.isOpen())
        return kStatusFail;
    scalarBlock("Data_Velocity_Perp_Magnitude", "Velocity", "Electron Velocity Magnitude (perp)", "km s^-1",
                "1.0E3>m s^-1", nullptr, nullptr, "|Ve| (perp)", true);
    return result();
}

// ---------------------------------------------------------------------------------------------
// Vectors and the pressure tensor

struct WriteCef::VectorBlock
{
    // The macro below fills these members by position, so their order is the order of its
    // arguments. Reordering or inserting a member silently shifts every later argument.
    const char* name;
    const char* property;
    const char* catdesc; // "%s" is replaced by the short frame name
    const char* units;
    const char* si;
    const char* labels;
    const char* min = nullptr;
    const char* max = nullptr;
    const char* lablaxis = nullptr;
    // The default is written with its quotes, "1". Heat flux passes an unquoted 1 and the pressure
    // tensor passes 2.
    const char* tensorOrder = "\"1\"";
    const char* sizes = "3";
    // When true, the labels are repeated as LABEL_2. Only the pressure tensor sets it, together
    // with SIZES "3,3".
    bool label2 = false;
    // Moves the single VALUE_TYPE line ahead of LABEL_1 instead of after the labels. Only the
    // energy flux block sets it.
    bool valueTypeFirst = false;
    // Selects fixed GSE texts for the coordinate system and frame, and an unformatted CATDESC,
    // instead of the writer's texts for its coordinate code.
    bool magneticField = false;
};

void WriteCef::vectorBlock(const VectorBlock& b)
{
    // snprintf truncates a description longer than 159 characters. For example, with str_C "ABC",
    // "%s Electron Velocity" becomes "ABC Electron Velocity".
    char catdesc[160];
    if (b.magneticField)
        std::snprintf(catdesc, sizeof(catdesc), "%s", b.catdesc);
    else
        std::snprintf(catdesc, sizeof(catdesc), b.catdesc, str_C);
    WriteHeaderMetaVariable v(&out);
    v.start(b.name);
    v.paramQ("PARAMETER_TYPE", "Data");
    v.paramQ("ENTITY", b.magneticField ? "Magnetic Field" : "Electron");
    v.paramQ("PROPERTY", b.property);
    v.paramQ("CATDESC", catdesc);
    v.paramQ("UNITS", b.units);
    v.paramQ("SI_CONVERSION", b.si);
    v.param("TENSOR_ORDER", b.tensorOrder);
    // The magnetic-field block is always labelled GSE, whatever coordinate code the writer was
    // built with.
    v.paramQ("COORDINATE_SYSTEM", b.magneticField ? "GSE>Geocentric Solar Ecliptic" : str_CS);
    v.paramQ("FRAME", b.magneticField ? "vector>gse_xyz" : str_F);
    v.param("REPRESENTATION_1", "\"x\", \"y\", \"z\"");
    v.param("SIZES", b.sizes);
    v.param("DEPEND_0", "time_tags");
    // Exactly one VALUE_TYPE line is written, either here or after the labels, depending on
    // valueTypeFirst.
    if (b.valueTypeFirst)
        v.param("VALUE_TYPE", "FLOAT");
    v.param("LABEL_1", b.labels);
    if (b.label2)
        v.param("LABEL_2", b.labels);
    if (!b.valueTypeFirst)
        v.param("VALUE_TYPE", "FLOAT");
    v.param("SIGNIFICANT_DIGITS", "8");
    v.param("FILLVAL", "-3.4E38");
    v.param("QUALITY", "0");
    if (b.min)
        v.param("SCALEMIN", b.min);
    if (b.max)
        v.param("SCALEMAX", b.max);
    v.paramQ("SCALETYP", "Linear");
    v.paramQ("DISPLAYTYPE", "Time_Series");
    // Every writer below supplies lablaxis, which is used both here and as the tail of FIELDNAM.
    v.paramQ("LABLAXIS", b.lablaxis);
    v.paramQ("FIELDNAM", fieldName(fieldNameComp, b.lablaxis));
    v.end(b.name);
}

namespace {
// These lists already contain their quotes, because they are written through param unchanged.
constexpr const char* kVelocityLabels = "\"Vx\", \"Vy\", \"Vz\"";
constexpr const char* kEnergyFluxLabels = "\"Qx\", \"Qy\", \"Qz\"";
constexpr const char* kHeatFluxLabels = "\"Hx\", \"Hy\", \"Hz\"";
constexpr const char* kCurrentLabels = "\"Jx\", \"Jy\", \"Jz\"";
} // namespace

// Each expansion defines one member writer. Its arguments initialise VectorBlock in member order,
// and members not given keep their defaults.
#define VZ_VECTOR_WRITER(function, ...)                                                                   \
    int WriteCef::function()                                                                              \
    {                                                                                                     \
        if (!out.isOpen())                                                                                \
            return kStatusFail;                                                                           \
        VectorBlock b{__VA_ARGS__};                                                                       \
        vectorBlock(b);                                                                                   \
        return result();                                                                                  \
    }

// Trailing arguments map by position. For example, energy flux adds "\"1\"", "3", false, true
// (valueTypeFirst). Pressure adds "2", "3,3", true (label2). The magnetic field adds "\"1\"", "3",
// false, false, true (magneticField).
VZ_VECTOR_WRITER(writeVelocityMeta, "Data_Velocity", "Velocity", "%s Electron Velocity", "km s^-1",
                 "1.0E3>m s^-1", kVelocityLabels, "-6E2", "6E2", "Ve")
VZ_VECTOR_WRITER(writeVelocityParaMeta, "Data_Velocity_ComponentParallelToMagField", "Velocity",
                 "%s Electron Velocity (para)", "km s^-1", "1.0E3>m s^-1", kVelocityLabels, "-6E2", "6E2",
                 "Ve (para)")
VZ_VECTOR_WRITER(writeVelocityPerpMeta, "Data_Velocity_ComponentPerpendicularToMagField", "Velocity",
                 "%s Electron Velocity (perp)", "km s^-1", "1.0E3>m s^-1", kVelocityLabels, "-6E2", "6E2",
                 "Ve (perp)")
VZ_VECTOR_WRITER(writeEnergyFluxMeta, "Data_EnergyFlux", "Particle_Energy_Flux", "%s Electron Energy Flux",
                 "microW m^-2", "1.0E-6>W m^-2", kEnergyFluxLabels, "-6E2", "6E2", "Qe", "\"1\"", "3", false,
                 true)
VZ_VECTOR_WRITER(writeEnergyFluxParaMeta, "Data_EnergyFlux_ComponentParallelToMagField", "Particle_Energy_Flux",
                 "%s Electron Energy Flux (para)", "microW m^-2", "1.0E-6>W m^-2", kEnergyFluxLabels, "-6E2",
                 "6E2", "Qe (para)")
VZ_VECTOR_WRITER(writeEnergyFluxPerpMeta, "Data_EnergyFlux_ComponentPerpendicularToMagField",
                 "Particle_Energy_Flux", "%s Electron Energy Flux (perp)", "microW m^-2", "1.0E-6>W m^-2",
                 kEnergyFluxLabels, "-6E2", "6E2", "Qe (perp)")
VZ_VECTOR_WRITER(writeHeatFluxMeta, "Data_HeatFlux", "Heat_Flux", "%s Electron Heat Flux", "microW m^-2",
                 "1.0E-6>W m^-2", kHeatFluxLabels, "-6E2", "6E2", "He", "1")
VZ_VECTOR_WRITER(writeHeatFluxParaMeta, "Data_HeatFlux_ComponentParallelToMagField", "Heat_Flux",
                 "%s Electron Heat Flux (para)", "microW m^-2", "1.0E-6>W m^-2", kHeatFluxLabels, "-6E2", "6E2",
                 "He (para)")
VZ_VECTOR_WRITER(writeHeatFluxPerpMeta, "Data_HeatFlux_ComponentPerpendicularToMagField", "Heat_Flux",
                 "%s Electron Heat Flux (perp)", "microW m^-2", "1.0E-6>W m^-2", kHeatFluxLabels, "-6E2", "6E2",
                 "He (perp)")
VZ_VECTOR_WRITER(writePressureMeta, "Data_Pressure", "Pressure_Tensor", "%s Electron Pressure Tensor", "nPa",
                 "1.0E-9>Pa", "\"x\", \"y\", \"z\"", "-6E2", "6E2", "Pe", "2", "3,3", true)
VZ_VECTOR_WRITER(writeCurrentMeta, "Data_Current", "Current", "%s Electron Current", "A/m^2", "1.0>A m^-2",
                 kCurrentLabels, nullptr, nullptr, "Je")
VZ_VECTOR_WRITER(writeCurrentParaMeta, "Data_Current_ComponentParallelToMagField", "Current",
                 "%s Electron Current (para)", "A/m^2", "1.0>A m^-2", kCurrentLabels, nullptr, nullptr,
                 "Je (para)")
VZ_VECTOR_WRITER(writeCurrentPerpMeta, "Data_Current_ComponentPerpendicularToMagField", "Current",
                 "%s Electron Current (perp)", "A/m^2", "1.0>A m^-2", kCurrentLabels, nullptr, nullptr,
                 "Je (perp)")
VZ_VECTOR_WRITER(writeMagFieldMeta, "Data_MagField", "Vector", "GSE Magnetic Field Vector", "nT", "1.0E-9>T",
                 "\"Bx\", \"By\", \"Bz\"", "-1E2", "1E2", "B", "\"1\"", "3", false, false, true)

#undef VZ_VECTOR_WRITER

int WriteCef::writePotentialMeta()
{
    // The potential block has its own layout: its ENTITY is Instrument, it has no FRAME line, and
    // its FIELDNAM is a fixed text without the fieldNameComp prefix.
    if (!out.isOpen())
        return kStatusFail;
    WriteHeaderMetaVariable v(&out);
    v.start("Data_Potential");
    v.paramQ("PARAMETER_TYPE", "Data");
    v.paramQ("ENTITY", "Instrument");
    v.paramQ("PROPERTY", "Probe_Potential");
    v.paramQ("CATDESC", "Spin-averaged Spacecraft potential");
    v.paramQ("UNITS", "eV");
    v.paramQ("SI_CONVERSION", "1>eV");
    v.param("SIZES", "1");
    v.param("DEPEND_0", "time_tags");
    v.param("VALUE_TYPE", "FLOAT");
    v.param("SIGNIFICANT_DIGITS", "8");
    v.param("FILLVAL", "-3.4E38");
    v.param("QUALITY", "0");
    v.param("SCALEMIN", "0");
    v.param("SCALEMAX", "80");
    v.paramQ("SCALETYP", "Linear");
    v.paramQ("DISPLAYTYPE", "Time_Series");
    v.paramQ("LABLAXIS", "Sc pot");
    v.paramQ("FIELDNAM", "Spacecraft Potential (spin-averaged)");
    v.end("Data_Potential");
    return result();
}
