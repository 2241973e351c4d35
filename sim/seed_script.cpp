/*
 * Holds the SQL that creates the lookup store's schema and fills its fixed reference tables. Nine
 * tables are created: meta, phases, groups, markets, issuers, instruments, baskets, fielduses and
 * fielddefs. Rows are inserted only into phases, fielduses and fielddefs; the other six are left
 * empty by this script. The fielddefs rows form the column catalogue that the server reads by
 * ascending id, so their ids fix the catalogue order.
 */
#include "sql_store.h"

namespace velq::sim {

// The view points into a function-local static constant, so it stays valid for the whole run and
// each call returns the same text; the statements are separated by semicolons and meant to run as
// one script.
std::string_view SeedScript() {
    // Phases are keyed by a one-character code, and names repeat across codes ('9' and 'D' are
    // both 'Chiusura', 'E' and 'F' both 'Mercato chiuso'), so only codes identify a phase.
    // Fielddefs ids run 1..51 without gaps. typical_use holds a comma list of fielduses codes (AZ,
    // OB, DE, ET, IX) or 'ALL'. align is L, C or R and kind is ST or NU. A doubled quote ('Minimo
    // dell''anno') is SQL's escape for an apostrophe. In instruments only ndg and expiry may be
    // NULL. Baskets are keyed by name and position, one code per slot.
    static constexpr std::string_view kScript = R"SQL(
CREATE TABLE meta (name TEXT PRIMARY KEY, value TEXT);
CREATE TABLE phases (code TEXT PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE groups (id INTEGER PRIMARY KEY, kind TEXT NOT NULL, code TEXT NOT NULL, name TEXT NOT NULL);
CREATE TABLE markets (code TEXT PRIMARY KEY, name TEXT NOT NULL, market_type TEXT NOT NULL);
CREATE TABLE issuers (code TEXT PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE instruments (
  id INTEGER PRIMARY KEY, code TEXT NOT NULL UNIQUE, symbol TEXT NOT NULL, description TEXT NOT NULL,
  isin TEXT NOT NULL, market TEXT NOT NULL, market_type TEXT NOT NULL, group_code TEXT NOT NULL,
  segment TEXT NOT NULL, nature TEXT NOT NULL, issuer TEXT NOT NULL, ndg TEXT, currency TEXT NOT NULL,
  lot INTEGER NOT NULL, tick REAL NOT NULL, decimals INTEGER NOT NULL, has_volume BOOLEAN NOT NULL,
  expiry DATE, listed_since DATE NOT NULL);
CREATE TABLE baskets (name TEXT NOT NULL, position INTEGER NOT NULL, code TEXT NOT NULL,
  PRIMARY KEY (name, position));
CREATE TABLE fielduses (id INTEGER PRIMARY KEY, typical_use TEXT NOT NULL, description_ita TEXT NOT NULL);
CREATE TABLE fielddefs (id INTEGER PRIMARY KEY, fld_ident TEXT NOT NULL UNIQUE, ita_desc TEXT NOT NULL,
  ita_desc_long TEXT NOT NULL, align TEXT NOT NULL, width INTEGER NOT NULL, kind TEXT NOT NULL,
  typical_use TEXT NOT NULL);

INSERT INTO phases VALUES ('1','Connessione'),('2','PreAsta Preventiva'),('3','Asta Preventiva'),
 ('4','PreAsta Definitiva'),('5','Asta Definitiva'),('8','Sottoscrizione'),('9','Chiusura'),
 ('A','Apertura'),('C','Canc. Contratti'),('D','Chiusura'),('E','Mercato chiuso'),('F','Mercato chiuso'),
 ('H','TAH - Negoziazione'),('I','Inizio Serv.'),('J','Pre-chiusura'),('K','Validazione di chiusura'),
 ('L','Asta di chiusura'),('M','Management phase'),('N','Negoziazione'),('P','Pre-Apertura'),
 ('R','Riammesso'),('S','Sospeso'),('V','Validazione'),('X','Negoziazione Prezzo Chiusura');

INSERT INTO fielduses (id, typical_use, description_ita) VALUES
 (1,'AZ','Azioni'),(2,'OB','Obbligazioni e titoli di Stato'),(3,'DE','Derivati'),(4,'ET','ETF'),
 (5,'IX','Indici');

INSERT INTO fielddefs (id, fld_ident, ita_desc, ita_desc_long, align, width, kind, typical_use) VALUES
 (1,'CO_CODICE','Codice','Codice del titolo','L',90,'ST','ALL'),
 (2,'CO_DESCRIZ','Descrizione','Descrizione del titolo','L',180,'ST','ALL'),
 (3,'CO_TENDENZA','T','Tendenza ultimo prezzo','C',18,'ST','ALL'),
 (4,'CO_PREZZO','Ultimo','Ultimo prezzo','R',70,'NU','ALL'),
 (5,'CO_VAR','Var. %','Variazione percentuale','R',60,'NU','ALL'),
 (6,'CO_ORA','Ora','Ora ultimo contratto','C',60,'ST','ALL'),
 (7,'CO_QTA','Q.tà','Quantità ultimo contratto','R',60,'NU','AZ,OB,DE,ET'),
 (8,'CO_ACQ','Denaro','Miglior prezzo in acquisto','R',70,'NU','AZ,OB,DE,ET'),
 (9,'CO_QTAACQ','Q.tà den.','Quantità in acquisto','R',60,'NU','AZ,OB,DE,ET'),
 (10,'CO_VEN','Lettera','Miglior prezzo in vendita','R',70,'NU','AZ,OB,DE,ET'),
 (11,'CO_QTAVEN','Q.tà let.','Quantità in vendita','R',60,'NU','AZ,OB,DE,ET'),
 (12,'CO_APERT','Apertura','Prezzo di apertura','R',70,'NU','ALL'),
 (13,'CO_PREC','Rif. prec.','Prezzo di riferimento precedente','R',70,'NU','ALL'),
 (14,'CO_MIN','Minimo','Prezzo minimo','R',70,'NU','ALL'),
 (15,'CO_MAX','Massimo','Prezzo massimo','R',70,'NU','ALL'),
 (16,'CO_QTATOT','Volume','Quantità totale scambiata','R',80,'NU','AZ,OB,DE,ET'),
 (17,'CO_CONTRATTI','Contratti','Numero contratti','R',60,'NU','AZ,DE,ET'),
 (18,'CO_CONTROVAL','Controvalore','Controvalore scambiato','R',90,'NU','AZ,OB,ET'),
 (19,'CO_FASE','Fase','Fase di mercato','L',110,'ST','ALL'),
 (20,'CO_ISIN','ISIN','Codice ISIN','L',100,'ST','AZ,OB,ET'),
 (21,'CO_UFFICIALE','Ufficiale','Prezzo ufficiale','R',70,'NU','AZ'),
 (22,'CO_RIFERIMENTO','Riferimento','Prezzo di riferimento','R',70,'NU','AZ,ET'),
 (23,'CO_CONTROLLO','Controllo','Prezzo di controllo','R',70,'NU','AZ'),
 (24,'CO_CHIUSURA','Chiusura','Prezzo di chiusura','R',70,'NU','ALL'),
 (25,'CO_APERTSUCC','Apert. succ.','Apertura seduta successiva','R',70,'NU','DE'),
 (26,'CO_OPENINTEREST','Open int.','Open interest','R',70,'NU','DE'),
 (27,'CO_VARNETTA','Var. netta','Variazione netta','R',70,'NU','ALL'),
 (28,'CO_UPV','UPV','Ultimo prezzo valido','R',70,'NU','OB'),
 (29,'CO_DATAUPV','Data UPV','Data ultimo prezzo valido','C',80,'ST','OB'),
 (30,'CO_DATASCAD','Scadenza','Data di scadenza','C',80,'ST','OB,DE'),
 (31,'CO_TIPOMERCATO','Mercato','Tipo di mercato','L',90,'ST','ALL'),
 (32,'CO_GRUPPOMERC','Gruppo','Gruppo di mercato','L',110,'ST','AZ,OB,ET'),
 (33,'CO_SEGMENTO','Segmento','Segmento di mercato','L',80,'ST','AZ'),
 (34,'CO_NATURA','Natura','Natura dello strumento','L',110,'ST','ALL'),
 (35,'CO_VARCONTROLLO','Var. contr.','Variazione sul prezzo di controllo','R',70,'NU','AZ'),
 (36,'CO_VOLMEDIO','Vol. medio','Volume medio','R',80,'NU','AZ'),
 (37,'CO_PREZZOMEDIOMENSILE','Media mese','Prezzo medio mensile','R',70,'NU','AZ'),
 (38,'CO_PREZZOMEDIOSEMESTRALE','Media sem.','Prezzo medio semestrale','R',70,'NU','AZ'),
 (39,'CO_PERF_1SETTIMANA','Perf. 1S','Performance a una settimana','R',60,'NU','AZ,ET,IX'),
 (40,'CO_PERF_1MESE','Perf. 1M','Performance a un mese','R',60,'NU','AZ,ET,IX'),
 (41,'CO_PERF_3MESI','Perf. 3M','Performance a tre mesi','R',60,'NU','AZ,ET,IX'),
 (42,'CO_PERF_6MESI','Perf. 6M','Performance a sei mesi','R',60,'NU','AZ,ET,IX'),
 (43,'CO_PERF_1ANNO','Perf. 1A','Performance a un anno','R',60,'NU','AZ,ET,IX'),
 (44,'CO_MIN_ANNO','Min. anno','Minimo dell''anno','R',70,'NU','ALL'),
 (45,'CO_MAX_ANNO','Max. anno','Massimo dell''anno','R',70,'NU','ALL'),
 (46,'CO_CAPITALIZZAZIONE','Capitalizz.','Capitalizzazione','R',100,'NU','AZ'),
 (47,'CO_CAPITALE','Capitale','Capitale sociale','R',100,'NU','AZ'),
 (48,'CO_NUMAZIONI','N. azioni','Numero di azioni','R',100,'NU','AZ'),
 (49,'CO_SOTTOSTANTE','Sottostante','Strumento sottostante','L',120,'ST','DE'),
 (50,'CO_EMITTENTE','Emittente','Emittente','L',140,'ST','OB,ET'),
 (51,'CO_MARKET','Borsa','Mercato di quotazione','L',60,'ST','ALL');
)SQL";
    return kScript;
}

} // namespace velq::sim
