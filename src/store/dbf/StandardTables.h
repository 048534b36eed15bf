#pragma once
// The layouts of the tables both programs work on. An office installing the programs has
// none of these files and neither program creates them; the table tool does.
#include "store/dbf/DbfFormat.h"

#include <QString>
#include <vector>

namespace tk::dbf {

struct StandardTable {
    QString fileName; // as the programs name it, e.g. "Telv1.DBF"
    Schema schema;
};

// Telv1.DBF, Telv2.dbf, Vakl4.dbf, VaklDr.dbf, VaklPdr.dbf, Route.dbf, Balance.dbf.
const std::vector<StandardTable>& standardTables();
// Without regard to case and to a ".dbf" ending; nullptr when unknown.
const StandardTable* standardTable(const QString& name);

// The file in the folder that holds this table, found without regard to case; empty when none.
QString existingTableFile(const QString& folder, const StandardTable& table);

// Makes each of the tables (all seven when none is named) that the folder does not hold yet, empty;
// a table that is there is left as it is. One entry per table: the name of the file made, or of the
// file that was already there. Error when a table cannot be written (those made before it stay).
struct TableMade {
    QString fileName;
    bool made = false;
};
std::vector<TableMade> createMissingTables(const QString& folder, std::vector<const StandardTable*> tables = {});

} // namespace tk::dbf
