/*
 * Holds the constant tables that describe the dossier window and hands them out as read-only
 * spans. The tables are joined by name alone: a link in kNavGroups leads through kLinkPages to a
 * page in kPages, and a control's source name refers to an entry of kDataSources. The compiler
 * checks none of these strings, so a renamed component has to be changed in every table that uses
 * it. The data is constexpr with static lifetime, so spans and returned pointers stay valid for
 * the whole run.
 */
#include "app/dossier/pratica_form_layout.h"

#include <cstring>

#include "app/ui/pratica_window_display.h"

namespace arv {

namespace {

// The three S.A.L. groups start closed and the other five open. Captions repeat, as "Quadro
// economico" does in four groups, so a link can only be told apart by its name. Each group has
// room for four links and a fifth would not compile. A shorter group leaves null names behind:
// dxNavBar1GroupREGDOC fills one entry and leaves three, which a reader has to skip.
constexpr NavGroupSpec kNavGroups[] = {
    {"dxNavBar1GroupDETTAGLI",
     "Dati generali",
     true,
     {{{"dxNavBar1ItemDATIGENERALI", "Identificazione immobile"},
       {"dxNavBar1ItemTECNICO", "Tecnico redattore"},
       {"dxNavBar1ItemCOMMITTENTI", "Soggetti beneficiari"},
       {"dxNavBar1ItemORGANIGRAMMA", "Organigramma"}}}},
    {"dxNavBar1GroupCHECKLIST",
     "Check List e CILA Superbonus",
     true,
     {{{"dxNavBar1ItemCHECKLISTECO", "Compilazione check list Ecobonus"},
       {"dxNavBar1ItemCHECKLISTSISMA", "Compilazione check list Sismabonus"},
       {"dxNavBar1ItemCHECKLISTFACCIATE", "Compilazione check list Bonus facciate"},
       {"dxNavBar1ItemCILAS", "Compilazione CILA Superbonus"}}}},
    {"dxNavBar1GroupDATIECONOMICICM",
     "Dati economici di progetto",
     true,
     {{{"dxNavBar1ItemINTERVENTI", "Tipologie di intervento"},
       {"dxNavBar1ItemMASSIMALI", "Massimali di spesa"},
       {"dxNavBar1ItemQUADROECONOMICO", "Quadro economico"},
       {"dxNavBar1ItemRIPARTIZIONESPESECM", "Ripartizione spese"}}}},
    {"dxNavBar1GroupDATIECONOMICISAL1",
     "Dati economici S.A.L. numero 1",
     false,
     {{{"dxNavBar1ItemSAL1", "Quadro economico"},
       {"dxNavBar1ItemRIPARTIZIONESPESESAL1", "Ripartizione spese"},
       {"dxNavBar1ItemSALSB1", "S.A.L. Superbonus"},
       {"dxNavBar1ItemDOCUMENTAZIONECONTABILE1", "Documentazione contabile"}}}},
    {"dxNavBar1GroupDATIECONOMICISAL2",
     "Dati economici S.A.L. numero 2",
     false,
     {{{"dxNavBar1ItemSAL2", "Quadro economico"},
       {"dxNavBar1ItemRIPARTIZIONESPESESAL2", "Ripartizione spese"},
       {"dxNavBar1ItemSALSB2", "S.A.L. Superbonus"},
       {"dxNavBar1ItemDOCUMENTAZIONECONTABILE2", "Documentazione contabile"}}}},
    {"dxNavBar1GroupDATIECONOMICISALF",
     "Dati economici S.A.L. finale",
     false,
     {{{"dxNavBar1ItemSALF", "Quadro economico"},
       {"dxNavBar1ItemRIPARTIZIONESPESESALF", "Ripartizione spese"},
       {"dxNavBar1ItemSALSBFINALE", "S.A.L. Superbonus"},
       {"dxNavBar1ItemDOCUMENTAZIONECONTABILEF", "Documentazione contabile"}}}},
    {"dxNavBar1GroupDATIENERGETICI", "Dati energetici", true, {{{"dxNavBar1ItemDATIENERGETICI", "Dati energetici"}}}},
    {"dxNavBar1GroupREGDOC", "Gestione documenti", true, {{{"dxNavBar1ItemDOCUMENTAZIONE", "Registro documenti"}}}},
};

using D = PraticaDocument;

// The entries are pointers to members, not to tables, so one constant array serves every open
// window: PraticaFormLogic applies each to its own document with document_.*spec.Table. The source
// named by kDataSourceComuni is not listed because its table belongs to the application context;
// the logic's constructor adds it separately.
constexpr DataSourceSpec kDataSources[] = {
    {"DataSourceDATI", &D::CorvaneTableDATI},
    {"DataSourceUNITA", &D::CorvaneTableUNITA},
    {"DataSourcePROFESSIONISTA", &D::CorvaneTablePROFESSIONISTA},
    {"DataSourceSOGGETTI", &D::CorvaneTableSOGGETTI},
    {"DataSourceORGANIGRAMMA", &D::CorvaneTableORGANIGRAMMA},
    {"DataSourceINTERVENTI", &D::CorvaneTableINTERVENTI},
    {"DataSourceINTERVENTIUNITA", &D::CorvaneTableINTERVENTIUNITA},
    {"DataSourceDETTAGLIOUNITA", &D::CorvaneTableDETTAGLIOUNITA},
    {"DataSourceDOCCONTABILE", &D::CorvaneTableDOCCONTABILE},
};

using K = ControlKind;
// A grid with the operations menu, one without, and one without a model yet.
constexpr ControlSpec Grid(const char* Name, const char* Source) { return {Name, K::Grid, Source, true, nullptr, nullptr}; }
constexpr ControlSpec PlainGrid(const char* Name, const char* Source) {
  return {Name, K::Grid, Source, false, nullptr, nullptr};
}
// Leaves DataSource null, which is why the two field lists in kPages are written out in full
// instead of going through this helper. A null Parent puts the control straight into the page's
// layout control.
constexpr ControlSpec Control(const char* Name, ControlKind Kind, const char* Parent = nullptr) {
  return {Name, Kind, nullptr, false, nullptr, Parent};
}
// Without a caption here, the text has to come from other code, as WireFieldButtons does for
// cxButtonRIPARTIZIONESPESEPERCENTUALE.
constexpr ControlSpec Button(const char* Name, const char* Caption = nullptr) {
  return {Name, K::Button, nullptr, false, Caption, nullptr};
}

// Each page has room for ten controls; the fullest, cxTabSheetSOGGETTI, uses seven, and the
// remaining slots have null names. A control that names a Parent stands after that group in the
// same page, as cxPageControlDETTAGLIOSOGGETTO does after kGroupDettaglioSoggetti; keep that order
// when adding more. Several grids may share one source: DataSourceINTERVENTI feeds a grid on three
// pages, so all three show the same table.
constexpr PageSpec kPages[] = {
    {"cxTabSheetDATI",
     "dxLayoutControlDATI",
     "Identificazione immobile",
     {{{"arvFieldListDATI", K::FieldList, "DataSourceDATI", false, nullptr, nullptr},
       Grid("cxGridUNITADBTableView1", "DataSourceUNITA"),
       Control(kGroupDettaglioUnita, K::DetailGroup)}}},
    {"cxTabSheetTECNICO",
     "dxLayoutControlPROFESSIONISTA",
     "Tecnico redattore",
     {{{"arvFieldListPROFESSIONISTA", K::FieldList, "DataSourcePROFESSIONISTA", false, nullptr, nullptr}}}},
    {"cxTabSheetSOGGETTI",
     "dxLayoutControlSOGGETTI",
     "Soggetti beneficiari",
     {{Grid("cxGridSOGGETTIDBTableView1", "DataSourceSOGGETTI"), Control(kGroupDettaglioSoggetti, K::DetailGroup),
       Control("cxPageControlDETTAGLIOSOGGETTO", K::PageControl, kGroupDettaglioSoggetti),
       Grid("cxGridSOGALLEGATITableView1", nullptr), Button("cxButtonSOGRISORSE"), Button("cxButtonSOGSCANNER"),
       Control("cxTrackBarSOG", K::TrackBar)}}},
    {"cxTabSheetORGANIGRAMMA",
     "dxLayoutControlORGANIGRAMMA",
     "Organigramma",
     {{Grid("cxGridORGANIGRAMMADBCardView1", "DataSourceORGANIGRAMMA")}}},
    {"cxTabSheetCHECKLIST",
     "dxLayoutControlCHECKLIST",
     "Check List",
     {{Control("cxVerticalGridCHECKLIST", K::PropertyGrid), Grid("cxGridCHLALLEGATITableView1", nullptr),
       Button("cxButtonRISORSE"), Button("cxButtonSCANNER"), Control("cxTrackBarALLEGATI", K::TrackBar),
       Control("cxMemoDESCRIZIONEVOCE", K::Memo)}}},
    {"cxTabSheetINTERVENTI",
     "dxLayoutControlINTERVENTI",
     "Tipologie di intervento",
     {{Grid("cxGridINTERVENTIDBTableView1", "DataSourceINTERVENTI"),
       Grid("cxGridINTERVENTI_UNITADBTableView1", "DataSourceINTERVENTIUNITA"), Button("cxButtonWIZARDINTERVENTI")}}},
    {"cxTabSheetMASSIMALI",
     "dxLayoutControlINTERVENTI_MAX",
     "Massimali di spesa",
     {{Grid("cxGridINTERVENTI_MAXDBTableView1", "DataSourceINTERVENTI"),
       Grid("cxGridINTERVENTI_MAXUNITADBTableView1", "DataSourceINTERVENTIUNITA")}}},
    {"cxTabSheetQUADROECONOMICOSAL",
     "dxLayoutControlINTERVENTI_QESAL",
     "Quadro economico di progetto",
     {{Grid("cxGridINTERVENTI_QESALDBTableView1", "DataSourceINTERVENTI"),
       Grid("cxGridINTERVENTI_QESALUNITADBTableView1", "DataSourceINTERVENTIUNITA"),
       Control("cxProgressBarSAL", K::ProgressBar), Button("cxButtonIMPORTAPF5"),
       Button("cxButtonRIPARTIZIONESPESEPERCENTUALE"), Button("cxButtonHELPQE")}}},
    {"cxTabSheetRIPARTIZIONESPESE",
     "dxLayoutControlRIPARTIZIONESPESE",
     "Ripartizione spese di progetto",
     {{PlainGrid("cxGridUNITA_RIPARTIZIONEDBTableView1", "DataSourceUNITA"),
       PlainGrid("cxGridDETTAGLIOUNITADBTableView1", "DataSourceDETTAGLIOUNITA")}}},
    {"cxTabSheetDATIENERGETICI",
     "dxLayoutControlDATIENERGETICI",
     "Dati energetici",
     {{Control(kPageGroupBuilding, K::TabGroup), Control(kPageGroupCondominium, K::TabGroup),
       PlainGrid("cxGridUNITA_DATIENERGETICIDBTableView1", "DataSourceUNITA"), Button("cxButtonIMPORTAPGX")}}},
    {"cxTabSheetALLEGATI",
     "dxLayoutControlALLEGATIPRATICA",
     "Registro documenti",
     {{Grid("cxGridREGISTRODOCUMENTITableView1", nullptr), Button("cxButtonREGISTROSCANNER"),
       Button("cxButtonREGISTRORISORSE"), Control("cxTrackBarREGISTRO", K::TrackBar)}}},
    {"cxTabSheetDOCCONTABILE",
     "dxLayoutControlDOCCONTABILE",
     "Documentazione contabile",
     {{Grid("cxGridDOCCONTABILEDBTableView1", "DataSourceDOCCONTABILE"),
       Control(kGroupDettaglioDocContabile, K::DetailGroup), Grid("cxGridDOCALLEGATITableView1", nullptr),
       Button("cxButtonDOCRISORSE"), Button("cxButtonDOCSCANNER"), Control("cxTrackBarDOC", K::TrackBar)}}},
    {"cxTabSheetSALSUPERBONUS",
     "dxLayoutControlPDF",
     "S.A.L. Superbonus",
     {{Control("dxPDFViewer1", K::PdfViewer), Button("cxButtonAPRISAL", "Apri documento ..."),
       Button("cxButtonEMETTISAL", "Emetti S.A.L."), Button("cxButtonELIMINASAL", "Elimina S.A.L.")}}},
    {"cxTabSheetCILAS",
     "dxLayoutControlCILAS",
     "Compilazione CILA Superbonus",
     {{Control("cxVerticalGridCILAS", K::VerticalGrid), Button("cxButtonAGGIORNADATICILAS"),
       Control(kPageGroupCilas, K::TabGroup)}}},
};

// One row of the link-to-page map. Both members point to string literals, so nobody has to free
// them.
struct LinkPage {
  const char* Link;
  const char* Page;
};

// The 26 links of kNavGroups lead to 14 pages, so a page name does not tell which link was chosen.
// For instance dxNavBar1ItemSAL1, dxNavBar1ItemSAL2 and dxNavBar1ItemSALF all give
// cxTabSheetQUADROECONOMICOSAL, and code that needs the stage has to keep the link name. A link
// added to kNavGroups needs a row here too, otherwise PageOfLink returns null for it.
constexpr LinkPage kLinkPages[] = {
    {"dxNavBar1ItemDATIGENERALI", "cxTabSheetDATI"},
    {"dxNavBar1ItemTECNICO", "cxTabSheetTECNICO"},
    {"dxNavBar1ItemCOMMITTENTI", "cxTabSheetSOGGETTI"},
    {"dxNavBar1ItemORGANIGRAMMA", "cxTabSheetORGANIGRAMMA"},
    {"dxNavBar1ItemCHECKLISTECO", "cxTabSheetCHECKLIST"},
    {"dxNavBar1ItemCHECKLISTSISMA", "cxTabSheetCHECKLIST"},
    {"dxNavBar1ItemCHECKLISTFACCIATE", "cxTabSheetCHECKLIST"},
    {"dxNavBar1ItemCILAS", "cxTabSheetCILAS"},
    {"dxNavBar1ItemINTERVENTI", "cxTabSheetINTERVENTI"},
    {"dxNavBar1ItemMASSIMALI", "cxTabSheetMASSIMALI"},
    {"dxNavBar1ItemQUADROECONOMICO", "cxTabSheetQUADROECONOMICOSAL"},
    {"dxNavBar1ItemSAL1", "cxTabSheetQUADROECONOMICOSAL"},
    {"dxNavBar1ItemSAL2", "cxTabSheetQUADROECONOMICOSAL"},
    {"dxNavBar1ItemSALF", "cxTabSheetQUADROECONOMICOSAL"},
    {"dxNavBar1ItemRIPARTIZIONESPESECM", "cxTabSheetRIPARTIZIONESPESE"},
    {"dxNavBar1ItemRIPARTIZIONESPESESAL1", "cxTabSheetRIPARTIZIONESPESE"},
    {"dxNavBar1ItemRIPARTIZIONESPESESAL2", "cxTabSheetRIPARTIZIONESPESE"},
    {"dxNavBar1ItemRIPARTIZIONESPESESALF", "cxTabSheetRIPARTIZIONESPESE"},
    {"dxNavBar1ItemSALSB1", "cxTabSheetSALSUPERBONUS"},
    {"dxNavBar1ItemSALSB2", "cxTabSheetSALSUPERBONUS"},
    {"dxNavBar1ItemSALSBFINALE", "cxTabSheetSALSUPERBONUS"},
    {"dxNavBar1ItemDATIENERGETICI", "cxTabSheetDATIENERGETICI"},
    {"dxNavBar1ItemDOCUMENTAZIONE", "cxTabSheetALLEGATI"},
    {"dxNavBar1ItemDOCUMENTAZIONECONTABILE1", "cxTabSheetDOCCONTABILE"},
    {"dxNavBar1ItemDOCUMENTAZIONECONTABILE2", "cxTabSheetDOCCONTABILE"},
    {"dxNavBar1ItemDOCUMENTAZIONECONTABILEF", "cxTabSheetDOCCONTABILE"},
};

}  // namespace

// The span takes its length from the array type, so a group added to the table reaches callers
// without a change here.
std::span<const NavGroupSpec> NavGroupSpecs() { return kNavGroups; }

std::span<const DataSourceSpec> DataSourceSpecs() { return kDataSources; }

std::span<const PageSpec> PageSpecs() { return kPages; }

// Searches the rows in order for an exact, case-sensitive match. Link must not be null, because
// strcmp reads it; an empty string matches no row and gives null. For example, dxNavBar1ItemSALF
// is found at the fourteenth row and returns cxTabSheetQUADROECONOMICOSAL.
const char* PageOfLink(const char* Link) {
  // The text has to be compared, not the pointers: LinkClick passes a temporary buffer converted
  // from a QString, which never shares an address with these literals.
  for (const LinkPage& entry : kLinkPages)
    if (std::strcmp(entry.Link, Link) == 0) return entry.Page;
  return nullptr;
}

}  // namespace arv
