-- Tables of the suite that the transfer-chain module reads and writes (SQLite).
-- Statements end with a semicolon at the end of a line.

CREATE TABLE GN_EMPRE (
  COD_EMPR SMALLINT NOT NULL PRIMARY KEY,
  NOM_EMPR VARCHAR(70) NOT NULL,
  EMP_DEFA CHAR(1),
  DIR_EMPR VARCHAR(100),
  TEL_EMPR VARCHAR(30),
  NIT_EMPR VARCHAR(20),
  NOM_BASE VARCHAR(30),
  INI_EMPR VARCHAR(10),
  BMP_REPO BLOB,
  ACT_USUA VARCHAR(8),
  ACT_HORA TIMESTAMP,
  ACT_ESTA CHAR(1),
  RIF_EMPR VARCHAR(20),
  NUM_SEGU VARCHAR(20),
  NUM_INCE VARCHAR(20),
  PAI_EMPR SMALLINT,
  TIP_ENTI CHAR(1),
  COD_MONE VARCHAR(3),
  GRU_EMPR SMALLINT,
  IND_ESTA CHAR(1)
);

CREATE TABLE GN_UEMPR (
  COD_USUA VARCHAR(8) NOT NULL,
  COD_EMPR SMALLINT NOT NULL,
  PRIMARY KEY (COD_USUA, COD_EMPR)
);

CREATE TABLE BI_EMPLE (
  COD_EMPR SMALLINT NOT NULL,
  COD_EMPL DOUBLE PRECISION NOT NULL,
  NOM_EMPL VARCHAR(40) NOT NULL,
  APE_EMPL VARCHAR(40) NOT NULL,
  DIR_EMPL VARCHAR(100),
  TEL_EMPL VARCHAR(30),
  ACT_USUA VARCHAR(8),
  ACT_HORA TIMESTAMP,
  ACT_ESTA CHAR(1),
  PRIMARY KEY (COD_EMPR, COD_EMPL)
);

-- The key's leading columns (company, employee) serve the contract check and the value list.
CREATE TABLE NM_CONTR (
  COD_EMPR SMALLINT NOT NULL,
  COD_EMPL DOUBLE PRECISION NOT NULL,
  NRO_CONT VARCHAR(12) NOT NULL,
  IND_ACTI CHAR(1) NOT NULL,
  FEC_INIC TIMESTAMP,
  FEC_TERM TIMESTAMP,
  ACT_USUA VARCHAR(8),
  ACT_HORA TIMESTAMP,
  ACT_ESTA CHAR(1),
  PRIMARY KEY (COD_EMPR, COD_EMPL, NRO_CONT)
);

-- The key serves every lookup of the module: next chain number, next consecutive, lines of a chain.
CREATE TABLE NM_TIVAR (
  COD_EMPR SMALLINT NOT NULL,
  COD_CADE INTEGER NOT NULL,
  COD_CONS INTEGER NOT NULL,
  COD_EMPL DOUBLE PRECISION,
  NRO_CONT VARCHAR(12),
  DES_CADE VARCHAR(100),
  EJE_CUTA CHAR(1),
  ACT_USUA VARCHAR(8),
  ACT_HORA TIMESTAMP,
  ACT_ESTA CHAR(1),
  PRIMARY KEY (COD_EMPR, COD_CADE, COD_CONS)
);
-- The chain list reads a company's headers alone (COD_CONS = -1) without walking their lines.
CREATE INDEX NM_TIVAR_CABECERAS ON NM_TIVAR (COD_EMPR, COD_CONS, COD_CADE);

CREATE TABLE GN_NOTAS (
  COD_NOTA INTEGER PRIMARY KEY,
  NOM_FORM VARCHAR(40) NOT NULL,
  CAM_LLAV VARCHAR(30) NOT NULL,
  VAL_LLAV VARCHAR(100) NOT NULL,
  COD_USUA VARCHAR(8),
  FEC_NOTA TIMESTAMP,
  TEX_NOTA VARCHAR(2000),
  IND_ALER CHAR(1)
);

CREATE INDEX GN_NOTAS_FORM ON GN_NOTAS (NOM_FORM, CAM_LLAV, VAL_LLAV);

-- A chain's notes go with its header, or the next chain given its number (the largest + 1) would show
-- them. The chain window keys them "company|chain" (the list's button) or "company|chain|-1" (the
-- record's).
CREATE TRIGGER WX_CHAIN_NOTES AFTER DELETE ON NM_TIVAR FOR EACH ROW WHEN OLD.COD_CONS = -1 BEGIN DELETE FROM GN_NOTAS WHERE NOM_FORM = 'FrmNmTivar' AND CAM_LLAV = 'COD_EMPR' AND VAL_LLAV IN (OLD.COD_EMPR || '|' || OLD.COD_CADE, OLD.COD_EMPR || '|' || OLD.COD_CADE || '|-1'); END;

-- One row per save, written in the save's own transaction: after a lost answer to its commit the
-- workstation asks whether its token is here instead of judging the rows by their content. NUM_GRAB:
-- the numbers the server gave the save's new rows, for the clerk to be told after a lost answer (on
-- PostgreSQL; sized here, as every text column the module's catalogue reads).
CREATE TABLE GN_GRABA (
  TOK_GRAB VARCHAR(36) NOT NULL PRIMARY KEY,
  COD_EMPR SMALLINT NOT NULL,
  NUM_GRAB VARCHAR(4000)
);

CREATE TABLE GN_ERROR (
  COD_ERRO INTEGER NOT NULL PRIMARY KEY,
  DES_ERRO VARCHAR(200) NOT NULL
);
