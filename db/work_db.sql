-- Creation script of an empty information base: every table the program uses, and the starting rows it needs to
-- start, log in and charge. The program (or the mariadb client) runs it inside a database it has already created
-- and selected; the text is UTF-8 and every table is InnoDB in cp1251.
--
-- Column clauses follow the type letters of the system: N -> int(n) / tinyint(n) for n <= 3 / decimal(n,d),
-- C -> char(n) for n <= 50 / varchar(n), D -> date, DT -> datetime (timestamp for date_upd), L -> tinyint(1),
-- T -> text, G -> mediumblob. Every column is NOT NULL with a default, so inserts that name only a few columns
-- work. The wanted columns that the structure upgrade at start checks (setup, services, price, priceval,
-- countersval, forml, procedures, kkm_pay, pay, reg_accounts, reg_houses) are created exactly as it wants them,
-- so that a fresh base needs no upgrade.
--
-- This base defines no charged service yet, so pay, reg_accounts and reg_houses carry no per-service columns:
-- the structure upgrade adds balance<N>, sum<N>, tarif<N>, volume<N>, org<N> (reg_accounts), balance<N>, sum<N>,
-- recalc<N>, pay<N> (reg_houses) and sum<N>, org<N> (pay) when a service is made a charged one.

SET SESSION sql_mode='NO_ENGINE_SUBSTITUTION';

-- ============================================================ system tables

CREATE TABLE `access` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `parent` int(11) unsigned NOT NULL default 0,
  `isfolder` tinyint(1) unsigned NOT NULL default 2,
  `name` varchar(100) NOT NULL default '',
  `name_short` char(20) NOT NULL default '',
  `comment` varchar(255) NOT NULL default '',
  `info` longtext NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `parent` (`parent`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Права доступа';

CREATE TABLE `barcode` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `name` varchar(100) NOT NULL default '',
  `dimension` char(2) NOT NULL default '1D',
  `type` char(50) NOT NULL default '',
  `text` text NOT NULL default '',
  `showtext` char(20) NOT NULL default 'bcoNone',
  `top` int(11) NOT NULL default 0,
  `left` int(11) NOT NULL default 0,
  `height` int(11) NOT NULL default 0,
  `width` int(11) NOT NULL default 0,
  `angle` int(11) NOT NULL default 0,
  `ratio` decimal(10,4) NOT NULL default 0,
  `modul` int(11) NOT NULL default 0,
  `cs` char(1) NOT NULL default '0',
  `cs_method` char(20) NOT NULL default '',
  `error` int(11) NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Штрих-коды';

CREATE TABLE `files` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `type` char(10) NOT NULL default '',
  `alias` char(50) NOT NULL default '',
  `name` varchar(255) NOT NULL default '',
  `synonym` varchar(255) NOT NULL default '',
  `ref` char(50) NOT NULL default '',
  `structure` longtext NOT NULL default '',
  `name_key` char(50) NOT NULL default 'id',
  `type_key` char(1) NOT NULL default 'N',
  `len_key` int(3) NOT NULL default 11,
  `init_key` char(50) NOT NULL default '',
  `codeuse` tinyint(1) unsigned NOT NULL default 0,
  `codesimbol` char(1) NOT NULL default 'N',
  `codeauto` tinyint(1) unsigned NOT NULL default 0,
  `system` tinyint(1) unsigned NOT NULL default 0,
  `date_mode` char(1) NOT NULL default '',
  `comment` varchar(255) NOT NULL default '',
  `levels` int(3) NOT NULL default 1,
  `interfaces` varchar(255) NOT NULL default '',
  `ico` int(11) NOT NULL default -1,
  `AllowEdit` int(3) NOT NULL default 0,
  `CodeFill` char(1) NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  UNIQUE KEY `alias` (`alias`),
  KEY `type` (`type`),
  KEY `ref` (`ref`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Файлы и структуры';

CREATE TABLE `filters` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `file` char(50) NOT NULL default '',
  `alias` char(50) NOT NULL default '',
  `name` varchar(255) NOT NULL default '',
  `filter` text NOT NULL default '',
  `comment` varchar(255) NOT NULL default '',
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `file` (`file`, `alias`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Фильтры';

CREATE TABLE `forme` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `file` char(50) NOT NULL default '',
  `alias` char(50) NOT NULL default '',
  `name` varchar(255) NOT NULL default '',
  `caption` varchar(255) NOT NULL default '',
  `forms` longtext NOT NULL default '',
  `formula` longtext NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  UNIQUE KEY `file` (`file`, `alias`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Справочник форм редактирования';

CREATE TABLE `forml` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `file` varchar(20) NOT NULL default '',
  `alias` varchar(50) NOT NULL default '',
  `name` varchar(255) NOT NULL default '',
  `caption` varchar(255) NOT NULL default '',
  `properties` text NOT NULL default '',
  `buttons` longtext NOT NULL default '',
  `list` longtext NOT NULL default '',
  `sort` longtext NOT NULL default '',
  `colors` longtext NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  UNIQUE KEY `file` (`file`, `alias`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Справочник форм просмотра';

CREATE TABLE `ico` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `alias` char(20) NOT NULL default '',
  `name` varchar(100) NOT NULL default '',
  `ico` mediumblob NOT NULL default '',
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  UNIQUE KEY `alias` (`alias`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Наборы иконок';

CREATE TABLE `interface` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `alias` char(50) NOT NULL default '',
  `name` varchar(100) NOT NULL default '',
  `comment` varchar(255) NOT NULL default '',
  `menu` longtext NOT NULL default '',
  `panel` longtext NOT NULL default '',
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `alias` (`alias`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Меню + панель инструментов';

CREATE TABLE `language` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `lang` char(10) NOT NULL default '',
  `item` varchar(100) NOT NULL default '',
  `name` text NOT NULL default '',
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  UNIQUE KEY `lang` (`lang`, `item`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Языки';

CREATE TABLE `listings` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `alias` char(20) NOT NULL default '',
  `code` int(11) NOT NULL default 0,
  `name` varchar(255) NOT NULL default '',
  `name_short` char(20) NOT NULL default '',
  `comment` varchar(255) NOT NULL default '',
  `date_from` date NOT NULL default '0000-00-00',
  `date_befor` date NOT NULL default '0000-00-00',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  UNIQUE KEY `alias` (`alias`, `code`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Справочники - перечисления';

CREATE TABLE `photo` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `table` char(50) NOT NULL default '',
  `alias` char(50) NOT NULL default '',
  `type` char(10) NOT NULL default '',
  `idowner` int(11) unsigned NOT NULL default 0,
  `image` mediumblob NOT NULL default '',
  `name` varchar(255) NOT NULL default '',
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `table` (`table`, `alias`, `idowner`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Изображения и документы';

CREATE TABLE `procedures` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `idowner` int(11) unsigned NOT NULL default 0,
  `parent` int(11) unsigned NOT NULL default 0,
  `isfolder` tinyint(1) unsigned NOT NULL default 2,
  `name` varchar(255) NOT NULL default '',
  `name_short` varchar(50) NOT NULL default '',
  `comment` varchar(255) NOT NULL default '',
  `content` longtext NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `parent` (`parent`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Процедурные файлы';

CREATE TABLE `reports` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `parent` int(11) unsigned NOT NULL default 0,
  `isfolder` tinyint(1) unsigned NOT NULL default 2,
  `alias` char(50) NOT NULL default '',
  `name` varchar(255) NOT NULL default '',
  `name_short` char(50) NOT NULL default '',
  `idtable` char(50) NOT NULL default '',
  `type` char(20) NOT NULL default '',
  `mode` char(20) NOT NULL default '',
  `modeexec` char(20) NOT NULL default '',
  `parm` longtext NOT NULL default '',
  `template` text NOT NULL default '',
  `details` longtext NOT NULL default '',
  `Procedures` longtext NOT NULL default '',
  `OnActive` longtext NOT NULL default '',
  `befor` longtext NOT NULL default '',
  `formula` longtext NOT NULL default '',
  `after` longtext NOT NULL default '',
  `conditions` longtext NOT NULL default '',
  `items` longtext NOT NULL default '',
  `items_sum` longtext NOT NULL default '',
  `description` text NOT NULL default '',
  `dialog1` longtext NOT NULL default '',
  `dialog2` text NOT NULL default '',
  `Interfaces` varchar(255) NOT NULL default ',',
  `ico` int(11) NOT NULL default -1,
  `is_template` tinyint(1) unsigned NOT NULL default 0,
  `date1` datetime NOT NULL default '0000-00-00 00:00:00',
  `date2` datetime NOT NULL default '0000-00-00 00:00:00',
  `comment` varchar(255) NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  UNIQUE KEY `alias` (`alias`),
  KEY `parent` (`parent`),
  KEY `idtable` (`idtable`, `is_template`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Справочник отчетов';

CREATE TABLE `setup` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `maxpd` int(11) unsigned NOT NULL default 0,
  `servkr` int(11) unsigned NOT NULL default 0,
  `varkr` int(11) unsigned NOT NULL default 0,
  `noservnul` tinyint(1) unsigned NOT NULL default 0,
  `gismop` tinyint(1) unsigned NOT NULL default 0,
  `gispayins` tinyint(1) unsigned NOT NULL default 0,
  `gisallpay` tinyint(1) unsigned NOT NULL default 0,
  `olson` tinyint(4) unsigned NOT NULL default 0,
  `oktmo` char(20) NOT NULL default '',
  `sberserv` int(11) unsigned NOT NULL default 0,
  `f3_monthplat` tinyint(4) unsigned NOT NULL default 0,
  `f3_monthpu` tinyint(4) unsigned NOT NULL default 0,
  `f3_month` tinyint(4) unsigned NOT NULL default 0,
  `cf3_result` tinyint(1) unsigned NOT NULL default 0,
  `flag_penistart` tinyint(1) unsigned NOT NULL default 0,
  `flag_peninac` tinyint(1) unsigned NOT NULL default 0,
  `flag_penipay` tinyint(1) unsigned NOT NULL default 0,
  `versionSQL` char(50) NOT NULL default '',
  `balance_mode` tinyint(1) unsigned NOT NULL default 0,
  `date_calc` date NOT NULL default '0000-00-00',
  `name` varchar(255) NOT NULL default '',
  `addres` varchar(255) NOT NULL default '',
  `email` varchar(100) NOT NULL default '',
  `zipcode` char(10) NOT NULL default '',
  `codereg` char(2) NOT NULL default '',
  `region` varchar(100) NOT NULL default '',
  `district` varchar(100) NOT NULL default '',
  `city` varchar(100) NOT NULL default '',
  `street` varchar(100) NOT NULL default '',
  `house` char(10) NOT NULL default '',
  `house_alpha` char(10) NOT NULL default '',
  `flat` char(10) NOT NULL default '',
  `fio_head` varchar(100) NOT NULL default '',
  `pos_head` varchar(100) NOT NULL default '',
  `fio_accgen` varchar(100) NOT NULL default '',
  `fio_cashier` varchar(100) NOT NULL default '',
  `fio_passport` varchar(100) NOT NULL default '',
  `kind_activ` varchar(255) NOT NULL default '',
  `type_own` varchar(100) NOT NULL default '',
  `phone` varchar(100) NOT NULL default '',
  `type_org` char(10) NOT NULL default '',
  `codsubs` int(5) unsigned NOT NULL default 0,
  `codlgot` int(5) unsigned NOT NULL default 0,
  `monpeni` int(3) unsigned NOT NULL default 0,
  `daypeni` int(3) unsigned NOT NULL default 0,
  `arcedit` int(3) NOT NULL default 0,
  `editpu` int(3) NOT NULL default 0,
  `varpu` int(3) NOT NULL default 0,
  `regon` int(3) NOT NULL default 0,
  `regask` int(3) NOT NULL default 0,
  `regon1` int(3) NOT NULL default 0,
  `regmod1` int(3) NOT NULL default 0,
  `regmod2` int(3) NOT NULL default 0,
  `regoff` int(3) NOT NULL default 0,
  `fclose` tinyint(1) unsigned NOT NULL default 0,
  `ExclMode` tinyint(1) unsigned NOT NULL default 0,
  `reasonExclMode` char(20) NOT NULL default '',
  `dateExclMode` datetime NOT NULL default '0000-00-00 00:00:00',
  `Version` char(50) NOT NULL default '',
  `sortserv` varchar(255) NOT NULL default '',
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Программные установки';

CREATE TABLE `template` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `parent` int(11) unsigned NOT NULL default 0,
  `isfolder` tinyint(1) unsigned NOT NULL default 2,
  `alias` char(50) NOT NULL default '',
  `name` varchar(255) NOT NULL default '',
  `name_short` char(50) NOT NULL default '',
  `comment` varchar(255) NOT NULL default '',
  `format` char(10) NOT NULL default '',
  `type` char(10) NOT NULL default '',
  `template` mediumblob NOT NULL default '',
  `enable` tinyint(1) unsigned NOT NULL default 1,
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `alias` (`alias`),
  KEY `parent` (`parent`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Шаблоны';

CREATE TABLE `constant` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `parent` int(11) unsigned NOT NULL default 0,
  `isfolder` tinyint(1) unsigned NOT NULL default 2,
  `alias` char(50) NOT NULL default '',
  `name` varchar(255) NOT NULL default '',
  `name_short` char(50) NOT NULL default '',
  `type` char(2) NOT NULL default 'C',
  `len` int(3) NOT NULL default 0,
  `dec` int(3) NOT NULL default 0,
  `value` text NOT NULL default '',
  `ref` char(50) NOT NULL default '',
  `comment` varchar(255) NOT NULL default '',
  `NameSetUp` char(50) NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  UNIQUE KEY `alias` (`alias`),
  KEY `parent` (`parent`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Константы';

CREATE TABLE `accessf` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `idowner` int(11) unsigned NOT NULL default 0,
  `table` char(50) NOT NULL default '',
  `field` char(50) NOT NULL default '',
  `read` tinyint(1) unsigned NOT NULL default 1,
  `write` tinyint(1) unsigned NOT NULL default 1,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `idowner` (`idowner`, `table`, `field`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Права доступа к полям';

CREATE TABLE `jurop` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `func` int(11) unsigned NOT NULL default 0,
  `table` varchar(50) NOT NULL default '',
  `idowner` int(11) unsigned NOT NULL default 0,
  `info` varchar(500) NOT NULL default '',
  `comment` varchar(250) NOT NULL default '',
  `date_month` char(6) NOT NULL default '',
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `name` (`date_ins`, `func`, `table`, `idowner`),
  KEY `author` (`date_ins`, `author`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Журнал операций';

-- ============================================================ tables of the program outside the required list

CREATE TABLE `users` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `parent` int(11) unsigned NOT NULL default 0,
  `isfolder` tinyint(1) unsigned NOT NULL default 2,
  `UserName` char(50) NOT NULL default '',
  `name_short` char(20) NOT NULL default '',
  `last_name` char(50) NOT NULL default '',
  `first_name` char(50) NOT NULL default '',
  `middle_name` char(50) NOT NULL default '',
  `password` varchar(255) NOT NULL default '',
  `stat` int(3) unsigned NOT NULL default 5,
  `interface` int(11) unsigned NOT NULL default 0,
  `SetRight` int(11) unsigned NOT NULL default 0,
  `setform` int(11) unsigned NOT NULL default 0,
  `PARM` varchar(255) NOT NULL default '',
  `block` tinyint(1) unsigned NOT NULL default 0,
  `protect` tinyint(1) unsigned NOT NULL default 0,
  `comment` varchar(255) NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  UNIQUE KEY `UserName` (`UserName`),
  KEY `parent` (`parent`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Пользователи';

CREATE TABLE `formi` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `parent` int(11) unsigned NOT NULL default 0,
  `isfolder` tinyint(1) unsigned NOT NULL default 2,
  `alias` char(50) NOT NULL default '',
  `name` varchar(255) NOT NULL default '',
  `name_short` char(50) NOT NULL default '',
  `details` longtext NOT NULL default '',
  `ico` int(11) NOT NULL default -1,
  `SizeIco` int(3) unsigned NOT NULL default 16,
  `fontname` char(50) NOT NULL default '',
  `fontsize` int(3) unsigned NOT NULL default 0,
  `width` int(5) unsigned NOT NULL default 0,
  `height` int(5) unsigned NOT NULL default 0,
  `comment` varchar(255) NOT NULL default '',
  `interfaces` varchar(255) NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  UNIQUE KEY `alias` (`alias`),
  KEY `parent` (`parent`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Окна запуска';

CREATE TABLE `servpay` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `idowner` int(11) unsigned NOT NULL default 0,
  `date` date NOT NULL default '0000-00-00',
  `sum` decimal(10,2) NOT NULL default 0,
  `executor` int(11) unsigned NOT NULL default 0,
  `service` int(11) unsigned NOT NULL default 0,
  `comment` varchar(255) NOT NULL default '',
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `idowner` (`idowner`, `date`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Оплата услуг исполнителям';

-- ============================================================ domain tables

CREATE TABLE `accounts` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `idowner` int(11) unsigned NOT NULL default 0,
  `parent` int(11) unsigned NOT NULL default 0,
  `isfolder` tinyint(1) unsigned NOT NULL default 2,
  `code` char(20) NOT NULL default '',
  `last_name` char(50) NOT NULL default '',
  `first_name` char(50) NOT NULL default '',
  `middle_name` char(50) NOT NULL default '',
  `addres` int(11) unsigned NOT NULL default 0,
  `flat` int(5) unsigned NOT NULL default 0,
  `flat_alpha` char(5) NOT NULL default '',
  `space_total` decimal(10,2) NOT NULL default 0,
  `space_living` decimal(10,2) NOT NULL default 0,
  `space_heated` decimal(10,2) NOT NULL default 0,
  `num_act` int(3) unsigned NOT NULL default 0,
  `num_reg` int(3) unsigned NOT NULL default 0,
  `close_is` tinyint(1) unsigned NOT NULL default 0,
  `close_date` date NOT NULL default '0000-00-00',
  `priv_is` tinyint(1) unsigned NOT NULL default 0,
  `penalty_is` tinyint(1) unsigned NOT NULL default 1,
  `services` varchar(1000) NOT NULL default '',
  `mcw_is` tinyint(1) unsigned NOT NULL default 0,
  `mhw_is` tinyint(1) unsigned NOT NULL default 0,
  `accgis` char(10) NOT NULL default '',
  `accgisjku` char(20) NOT NULL default '',
  `accgis2` char(10) NOT NULL default '',
  `accgisjku2` char(20) NOT NULL default '',
  `accrooms` char(10) NOT NULL default '',
  `cadastral` char(30) NOT NULL default '',
  `entrance` int(3) unsigned NOT NULL default 0,
  `housing_is` tinyint(1) unsigned NOT NULL default 1,
  `propflat` int(3) unsigned NOT NULL default 0,
  `common` tinyint(1) unsigned NOT NULL default 0,
  `s3` decimal(10,2) NOT NULL default 0,
  `nogis` tinyint(1) unsigned NOT NULL default 0,
  `comment` varchar(255) NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  UNIQUE KEY `code` (`code`),
  KEY `name` (`last_name`, `first_name`, `middle_name`),
  KEY `addres` (`addres`, `flat`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Лицевые счета';

CREATE TABLE `houses` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `street` char(50) NOT NULL default '',
  `home` int(5) unsigned NOT NULL default 0,
  `home_alpha` char(10) NOT NULL default '',
  `flras` tinyint(1) unsigned NOT NULL default 1,
  `org` int(11) unsigned NOT NULL default 0,
  `sector1` int(11) unsigned NOT NULL default 0,
  `datp` date NOT NULL default '0000-00-00',
  `services` varchar(500) NOT NULL default '',
  `region` char(50) NOT NULL default '',
  `rayon` char(50) NOT NULL default '',
  `locality` char(50) NOT NULL default '',
  `fias` char(50) NOT NULL default '',
  `id_house` char(20) NOT NULL default '',
  `state` int(3) unsigned NOT NULL default 0,
  `typebuild` int(3) unsigned NOT NULL default 0,
  `cadastral` char(30) NOT NULL default '',
  `koledown` int(2) unsigned NOT NULL default 0,
  `culture` tinyint(1) unsigned NOT NULL default 0,
  `kole` int(3) unsigned NOT NULL default 0,
  `kolp` int(3) unsigned NOT NULL default 0,
  `kolkv` int(5) unsigned NOT NULL default 0,
  `sob_home` decimal(12,2) NOT NULL default 0,
  `nogis` tinyint(1) unsigned NOT NULL default 0,
  `bik_kr` char(9) NOT NULL default '',
  `rs_kr` char(20) NOT NULL default '',
  `comment` varchar(255) NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `street` (`street`, `home`, `home_alpha`),
  KEY `sector1` (`sector1`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Дома';

CREATE TABLE `price` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `service` int(11) NOT NULL default 0,
  `measure` int(11) NOT NULL default 0,
  `alias` char(20) NOT NULL default '',
  `code` char(20) NOT NULL default '',
  `name` varchar(100) NOT NULL default '',
  `size_len` int(3) unsigned NOT NULL default 10,
  `size_dec` int(3) unsigned NOT NULL default 2,
  `nds` tinyint(1) unsigned NOT NULL default 0,
  `last_value` decimal(12,5) NOT NULL default 0,
  `date_start` date NOT NULL default '0000-00-00',
  `date_end` date NOT NULL default '0000-00-00',
  `last_norma` decimal(12,5) unsigned NOT NULL default 0,
  `comment` varchar(255) NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `alias` (`alias`),
  KEY `service` (`service`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Тарифы';

CREATE TABLE `priceval` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `idowner` int(11) unsigned NOT NULL default 0,
  `parent` int(11) unsigned NOT NULL default 0,
  `value` decimal(12,5) NOT NULL default 0,
  `date_start` date NOT NULL default '0000-00-00',
  `date_end` date NOT NULL default '0000-00-00',
  `info` varchar(255) NOT NULL default '',
  `norma` decimal(12,5) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `idowner` (`idowner`, `date_start`, `date_end`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Значения тарифов';

CREATE TABLE `streets` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `street` char(50) NOT NULL default '',
  `comment` varchar(255) NOT NULL default '',
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `street` (`street`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Улицы';

CREATE TABLE `registered` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `idowner` int(11) unsigned NOT NULL default 0,
  `last_name` char(50) NOT NULL default '',
  `first_name` char(50) NOT NULL default '',
  `middle_name` char(50) NOT NULL default '',
  `date_birth` date NOT NULL default '0000-00-00',
  `date_start` date NOT NULL default '0000-00-00',
  `date_end` date NOT NULL default '0000-00-00',
  `doc_name` char(50) NOT NULL default '',
  `doc_ser` char(10) NOT NULL default '',
  `doc_num` char(20) NOT NULL default '',
  `doc_date` date NOT NULL default '0000-00-00',
  `snils` char(14) NOT NULL default '',
  `comment` varchar(255) NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `idowner` (`idowner`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Проживающие';

CREATE TABLE `services` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `name` varchar(100) NOT NULL default '',
  `name_short` char(30) NOT NULL default '',
  `formula` longtext NOT NULL default '',
  `flag_eval` tinyint(1) unsigned NOT NULL default 0,
  `flag_all` tinyint(1) unsigned NOT NULL default 0,
  `flag_nac` tinyint(1) unsigned NOT NULL default 0,
  `flag_pu` tinyint(1) unsigned NOT NULL default 0,
  `flag_sum` tinyint(1) unsigned NOT NULL default 0,
  `flag_on` tinyint(1) unsigned NOT NULL default 0,
  `flag_kkm` tinyint(1) unsigned NOT NULL default 0,
  `flag_pen` tinyint(1) unsigned NOT NULL default 0,
  `flag_lg` tinyint(1) unsigned NOT NULL default 0,
  `flag_subs` tinyint(1) unsigned NOT NULL default 0,
  `flag_jil` tinyint(1) unsigned NOT NULL default 0,
  `flag_kom` tinyint(1) unsigned NOT NULL default 0,
  `flag_tep` tinyint(1) unsigned NOT NULL default 0,
  `soi` tinyint(1) unsigned NOT NULL default 0,
  `flag_pay` tinyint(1) unsigned NOT NULL default 0,
  `flag_ssb` tinyint(1) unsigned NOT NULL default 0,
  `vardel` int(3) NOT NULL default 0,
  `list_pay` varchar(255) NOT NULL default '',
  `list_recalc` varchar(255) NOT NULL default '',
  `pu_year` int(3) unsigned NOT NULL default 0,
  `pu_month` int(3) unsigned NOT NULL default 0,
  `serv_type` int(3) unsigned NOT NULL default 0,
  `serv_mop` int(11) unsigned NOT NULL default 0,
  `serv_main` int(11) unsigned NOT NULL default 0,
  `serv_sber` tinyint(1) unsigned NOT NULL default 0,
  `cod_sber` int(11) unsigned NOT NULL default 0,
  `cod_nov` char(12) NOT NULL default '',
  `cod_oookp` char(12) NOT NULL default '',
  `gr1` tinyint(1) unsigned NOT NULL default 0,
  `gr2` int(11) unsigned NOT NULL default 0,
  `spr_gisjkh` char(50) NOT NULL default '',
  `cod_gisjkh` char(50) NOT NULL default '',
  `nogis` tinyint(1) unsigned NOT NULL default 0,
  `namepos` varchar(255) NOT NULL default '',
  `comment` varchar(255) NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Услуги';

-- Monthly account register: one row per account and month ("yyyymm"). The snapshot columns of the account come
-- first, then the totals, the penalty figures and the per-service columns.
CREATE TABLE `reg_accounts` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `idowner` int(11) unsigned NOT NULL default 0,
  `date` char(6) NOT NULL default '',
  `last_name` char(50) NOT NULL default '',
  `first_name` char(50) NOT NULL default '',
  `middle_name` char(50) NOT NULL default '',
  `space_total` decimal(10,2) NOT NULL default 0,
  `space_living` decimal(10,2) NOT NULL default 0,
  `num_act` int(3) unsigned NOT NULL default 0,
  `num_reg` int(3) unsigned NOT NULL default 0,
  `balance` decimal(12,2) NOT NULL default 0,
  `sum` decimal(12,2) NOT NULL default 0,
  `comment` varchar(255) NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `peni_sum` decimal(12,2) NOT NULL default 0,
  `peni_month` decimal(12,2) NOT NULL default 0,
  `peni_recalc` decimal(12,2) NOT NULL default 0,
  `peni_pay` decimal(12,2) NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `idowner` (`idowner`, `date`),
  KEY `date` (`date`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Регистр лицевых счетов';

CREATE TABLE `recalc` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `idowner` int(11) unsigned NOT NULL default 0,
  `date` char(6) NOT NULL default '',
  `sum` decimal(10,2) NOT NULL default 0,
  `nds` decimal(10,2) NOT NULL default 0,
  `Service` int(11) unsigned NOT NULL default 0,
  `Reason` int(11) NOT NULL default 0,
  `Date_exec` datetime NOT NULL default '0000-00-00 00:00:00',
  `Order` int(11) NOT NULL default 0,
  `Proc` decimal(7,2) NOT NULL default 0,
  `Period` char(50) NOT NULL default '',
  `Comment` varchar(255) NOT NULL default '',
  `org` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `date` (`date`, `idowner`),
  KEY `idowner` (`idowner`, `date`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Перерасчеты';

CREATE TABLE `pay` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `idowner` int(11) unsigned NOT NULL default 0,
  `date` datetime NOT NULL default '0000-00-00 00:00:00',
  `sum` decimal(10,2) NOT NULL default 0,
  `service` int(11) unsigned NOT NULL default 0,
  `place` int(11) unsigned NOT NULL default 0,
  `subserv` varchar(255) NOT NULL default '',
  `id_kkm` int(11) unsigned NOT NULL default 0,
  `comment` varchar(255) NOT NULL default '',
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `idowner` (`idowner`, `date`),
  KEY `date` (`date`),
  KEY `id_kkm` (`id_kkm`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Оплата';

CREATE TABLE `kkm_pay` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `idowner` int(11) unsigned NOT NULL default 0,
  `date` datetime NOT NULL default '0000-00-00 00:00:00',
  `time_storno` time NOT NULL default '00:00:00',
  `sum` decimal(10,2) NOT NULL default 0,
  `service` int(11) unsigned NOT NULL default 0,
  `org` int(11) unsigned NOT NULL default 0,
  `place` int(11) unsigned NOT NULL default 0,
  `cod_o` char(1) NOT NULL default '',
  `slip` int(11) unsigned NOT NULL default 0,
  `slip_storno` int(11) unsigned NOT NULL default 0,
  `sn_kkm` char(20) NOT NULL default '',
  `id_comp` int(11) unsigned NOT NULL default 0,
  `v_o` char(1) NOT NULL default '',
  `doctype` int(3) unsigned NOT NULL default 0,
  `n_sh` int(11) unsigned NOT NULL default 0,
  `section` int(3) unsigned NOT NULL default 0,
  `scod_plat` int(11) unsigned NOT NULL default 0,
  `status` int(3) unsigned NOT NULL default 0,
  `fio` varchar(150) NOT NULL default '',
  `address` varchar(255) NOT NULL default '',
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `date` (`date`, `sn_kkm`),
  KEY `idowner` (`idowner`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Чеки ККМ';

CREATE TABLE `kkm_inkass` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `FilialNumber` int(11) unsigned NOT NULL default 0,
  `IdComputer` int(11) unsigned NOT NULL default 0,
  `date` date NOT NULL default '0000-00-00',
  `n_doc` int(11) unsigned NOT NULL default 0,
  `n_sh` int(11) unsigned NOT NULL default 0,
  `id_user` int(11) unsigned NOT NULL default 0,
  `sn_kkm` char(20) NOT NULL default '',
  `money_` decimal(12,2) NOT NULL default 0,
  `moneyr_` decimal(12,2) NOT NULL default 0,
  `money` decimal(12,2) NOT NULL default 0,
  `moneyr` decimal(12,2) NOT NULL default 0,
  `kkm_DateStart` datetime NOT NULL default '0000-00-00 00:00:00',
  `kkm_DateEnd` datetime NOT NULL default '0000-00-00 00:00:00',
  `pc_DateStart` datetime NOT NULL default '0000-00-00 00:00:00',
  `pc_DateEnd` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `shift` (`date`, `n_sh`, `FilialNumber`, `IdComputer`, `sn_kkm`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Смены ККМ';

CREATE TABLE `counters` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `idowner` int(11) unsigned NOT NULL default 0,
  `service` int(11) unsigned NOT NULL default 0,
  `number` int(5) unsigned NOT NULL default 0,
  `sn` char(30) NOT NULL default '',
  `model` char(50) NOT NULL default '',
  `producer` varchar(100) NOT NULL default '',
  `sc_dir` tinyint(1) unsigned NOT NULL default 0,
  `scheme` int(3) unsigned NOT NULL default 0,
  `place` char(50) NOT NULL default '',
  `measure` int(11) unsigned NOT NULL default 0,
  `size_len` int(3) unsigned NOT NULL default 9,
  `size_dec` int(3) unsigned NOT NULL default 3,
  `koef_trans` decimal(10,3) NOT NULL default 1,
  `class` char(10) NOT NULL default '',
  `date_start` date NOT NULL default '0000-00-00',
  `date_end` date NOT NULL default '0000-00-00',
  `date_pr` date NOT NULL default '0000-00-00',
  `date_check0` date NOT NULL default '0000-00-00',
  `date_check1` date NOT NULL default '0000-00-00',
  `date_check2` date NOT NULL default '0000-00-00',
  `int_check` int(3) unsigned NOT NULL default 0,
  `stamp` char(30) NOT NULL default '',
  `reasoff` varchar(100) NOT NULL default '',
  `accgispu` char(50) NOT NULL default '',
  `accpu` char(50) NOT NULL default '',
  `comment` varchar(255) NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `idowner` (`idowner`, `service`, `number`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Счетчики';

CREATE TABLE `countersval` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `idowner` int(11) unsigned NOT NULL default 0,
  `date_month` char(6) NOT NULL default '',
  `date_in` date NOT NULL default '0000-00-00',
  `value` decimal(15,5) NOT NULL default 0,
  `volume` decimal(15,5) NOT NULL default 0,
  `info` varchar(255) NOT NULL default '',
  `volume_sred` decimal(12,5) NOT NULL default 0,
  `type_input` tinyint(1) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `idowner` (`idowner`, `date_month`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Показания счетчиков';

CREATE TABLE `countershome` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `idowner` int(11) unsigned NOT NULL default 0,
  `service` int(11) unsigned NOT NULL default 0,
  `number` int(5) unsigned NOT NULL default 0,
  `sn` char(30) NOT NULL default '',
  `model` char(50) NOT NULL default '',
  `producer` varchar(100) NOT NULL default '',
  `sc_dir` tinyint(1) unsigned NOT NULL default 0,
  `scheme` int(3) unsigned NOT NULL default 0,
  `place` char(50) NOT NULL default '',
  `measure` int(11) unsigned NOT NULL default 0,
  `size_len` int(3) unsigned NOT NULL default 9,
  `size_dec` int(3) unsigned NOT NULL default 3,
  `koef_trans` decimal(10,3) NOT NULL default 1,
  `class` char(10) NOT NULL default '',
  `date_start` date NOT NULL default '0000-00-00',
  `date_end` date NOT NULL default '0000-00-00',
  `date_pr` date NOT NULL default '0000-00-00',
  `date_check0` date NOT NULL default '0000-00-00',
  `date_check1` date NOT NULL default '0000-00-00',
  `date_check2` date NOT NULL default '0000-00-00',
  `int_check` int(3) unsigned NOT NULL default 0,
  `stamp` char(30) NOT NULL default '',
  `reasoff` varchar(100) NOT NULL default '',
  `accgispu` char(50) NOT NULL default '',
  `accpu` char(50) NOT NULL default '',
  `comment` varchar(255) NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `idowner` (`idowner`, `service`, `number`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Общедомовые счетчики';

CREATE TABLE `countersvalhome` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `idowner` int(11) unsigned NOT NULL default 0,
  `date_month` char(6) NOT NULL default '',
  `date_in` date NOT NULL default '0000-00-00',
  `value` decimal(15,5) NOT NULL default 0,
  `volume` decimal(15,5) NOT NULL default 0,
  `info` varchar(255) NOT NULL default '',
  `type_input` tinyint(1) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `idowner` (`idowner`, `date_month`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Показания общедомовых счетчиков';

CREATE TABLE `measure` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `name` varchar(100) NOT NULL default '',
  `name_short` char(20) NOT NULL default '',
  `count` char(1) NOT NULL default '0',
  `comment` varchar(255) NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Единицы измерения';

CREATE TABLE `reg_uni` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `owner` int(11) NOT NULL default 0,
  `alias` char(50) NOT NULL default '',
  `field` char(50) NOT NULL default '',
  `date` char(20) NOT NULL default '',
  `value` decimal(18,5) NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `alias` (`alias`, `owner`, `field`, `date`),
  KEY `date` (`date`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Универсальный архив';

CREATE TABLE `orders` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `idowner` int(11) unsigned NOT NULL default 0,
  `code` char(20) NOT NULL default '',
  `date` date NOT NULL default '0000-00-00',
  `name` varchar(255) NOT NULL default '',
  `sum` decimal(12,2) NOT NULL default 0,
  `comment` varchar(255) NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `idowner` (`idowner`, `date`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Заказы';

CREATE TABLE `sector` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `code` char(10) NOT NULL default '',
  `parent` int(11) unsigned NOT NULL default 0,
  `isfolder` tinyint(1) unsigned NOT NULL default 2,
  `name` varchar(100) NOT NULL default '',
  `name_short` char(20) NOT NULL default '',
  `comment` varchar(255) NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `code` (`code`),
  KEY `name` (`name`),
  KEY `parent` (`parent`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Участки';

CREATE TABLE `org` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `name` varchar(255) NOT NULL default '',
  `name_short` char(50) NOT NULL default '',
  `services` varchar(255) NOT NULL default '',
  `mainprovider` tinyint(1) unsigned NOT NULL default 0,
  `bank1` int(11) unsigned NOT NULL default 0,
  `rs1` char(20) NOT NULL default '',
  `comment` varchar(255) NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Организации';

CREATE TABLE `bank` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `bik` char(9) NOT NULL default '',
  `name` varchar(255) NOT NULL default '',
  `comment` varchar(255) NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `bik` (`bik`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Банки';

CREATE TABLE `orgpay` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `parent` int(11) unsigned NOT NULL default 0,
  `isfolder` tinyint(1) unsigned NOT NULL default 2,
  `name` varchar(100) NOT NULL default '',
  `comment` varchar(255) NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `parent` (`parent`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Места оплаты';

-- Monthly house register: one row per house and month, the sums of its accounts.
CREATE TABLE `reg_houses` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `idowner` int(11) unsigned NOT NULL default 0,
  `date` char(6) NOT NULL default '',
  `balance` decimal(12,2) NOT NULL default 0,
  `balancek` decimal(12,2) NOT NULL default 0,
  `balanced` decimal(12,2) NOT NULL default 0,
  `sum` decimal(12,2) NOT NULL default 0,
  `recalc` decimal(12,2) NOT NULL default 0,
  `pay` decimal(12,2) NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `idowner` (`idowner`, `date`),
  KEY `date` (`date`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Регистр домов';

-- Opening balances. Its registry description names a picture column, so the table has one.
CREATE TABLE `balance_start` (
  `id` int(11) unsigned NOT NULL AUTO_INCREMENT,
  `idowner` int(11) unsigned NOT NULL default 0,
  `date` date NOT NULL default '0000-00-00',
  `sum` decimal(12,2) NOT NULL default 0,
  `services` varchar(250) NOT NULL default '',
  `comment` varchar(100) NOT NULL default '',
  `picture` int(11) unsigned NOT NULL default 0,
  `date_ins` datetime NOT NULL default '0000-00-00 00:00:00',
  `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,
  `author` int(11) unsigned NOT NULL default 1,
  PRIMARY KEY (`id`),
  KEY `balance` (`idowner`, `date`)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Начальные остатки';

-- ============================================================ starting rows

START TRANSACTION;

-- The organisation settings; the working month is the current month.
INSERT INTO `setup` (`id`, `date_calc`, `name`, `type_org`, `date_ins`, `author`)
VALUES (1, date_format(curdate(), '%Y-%m-01'), 'Управляющая организация', 'УО', now(), 1);

-- The administrator: a user (isfolder 2) of level 0 with menu set 1 and rights set 1. The password is empty until
-- the administrator sets one.
INSERT INTO `users` (`id`, `parent`, `isfolder`, `UserName`, `last_name`, `password`, `stat`, `interface`,
                     `SetRight`, `setform`, `block`, `protect`, `comment`, `date_ins`, `author`)
VALUES (1, 0, 2, 'admin', 'Администратор', '', 0, 1, 1, 1, 0, 0, 'Администратор системы', now(), 1);

-- Rights set 1: every right on every table.
INSERT INTO `access` (`id`, `parent`, `isfolder`, `name`, `comment`, `info`, `date_ins`, `author`)
VALUES (1, 0, 2, 'Полные права', 'Все права на все таблицы',
        '"Table" = "*", "Show" = "y", "Read" = "y", "Write" = "y", "Insert" = "y", "Edit" = "y", "Delete" = "y", "FormL" = "", "FormE" = "";',
        now(), 1);

-- Menu set 1; its menu and toolbar texts are written by the menu designer.
INSERT INTO `interface` (`id`, `alias`, `name`, `comment`, `menu`, `panel`, `date_ins`, `author`)
VALUES (1, 'Interface-1', 'Основное меню', '', '', '', now(), 1);

-- Icon sets: the icon editor only updates existing rows.
INSERT INTO `ico` (`id`, `alias`, `name`, `ico`, `date_ins`, `author`) VALUES
  (1, 'Ico16', 'Иконки 16x16', '', now(), 1),
  (2, 'Ico24', 'Иконки 24x24', '', now(), 1),
  (3, 'Ico32', 'Иконки 32x32', '', now(), 1);

-- Units of measure 1-6 carry fixed charge methods; 5 and 6 are metered.
INSERT INTO `measure` (`id`, `name`, `name_short`, `count`, `comment`, `date_ins`, `author`) VALUES
  (1, 'Общая площадь', 'м2', '0', 'Начисление по общей площади', now(), 1),
  (2, 'Жилая площадь', 'м2', '0', 'Начисление по жилой площади', now(), 1),
  (3, 'Проживающие', 'чел.', '0', 'Начисление по числу проживающих', now(), 1),
  (4, 'Единица', 'ед.', '0', 'Начисление на лицевой счет', now(), 1),
  (5, 'По счетчику при его наличии', 'ед.', '1', 'Объем по счетчику, если счетчик установлен', now(), 1),
  (6, 'По счетчику', 'ед.', '1', 'Объем по счетчику', now(), 1);

-- Tariffs the program reads by alias: penalty percent per day, refinancing rate, VAT rate, cold and hot water
-- norms per resident.
INSERT INTO `price` (`id`, `service`, `measure`, `alias`, `code`, `name`, `size_len`, `size_dec`, `nds`,
                     `last_value`, `date_start`, `date_ins`, `author`) VALUES
  (1, 0, 0, 'PROCPENI', 'PROCPENI', 'Процент пени в день', 10, 4, 0, 0.1, '2000-01-01', now(), 1),
  (2, 0, 0, 'ST_REF', 'ST_REF', 'Ставка рефинансирования', 10, 2, 0, 9.5, '2000-01-01', now(), 1),
  (3, 0, 0, 'NDS', 'NDS', 'Ставка НДС', 10, 2, 0, 20, '2000-01-01', now(), 1),
  (4, 0, 0, 'NP_HV', 'NP_HV', 'Норматив потребления холодной воды на человека', 10, 5, 0, 4.9, '2000-01-01', now(), 1),
  (5, 0, 0, 'NP_GV', 'NP_GV', 'Норматив потребления горячей воды на человека', 10, 5, 0, 3.5, '2000-01-01', now(), 1);

INSERT INTO `priceval` (`id`, `idowner`, `value`, `date_start`, `date_end`, `date_ins`, `author`) VALUES
  (1, 1, 0.1, '2000-01-01', '0000-00-00', now(), 1),
  (2, 2, 9.5, '2000-01-01', '0000-00-00', now(), 1),
  (3, 3, 20, '2000-01-01', '0000-00-00', now(), 1),
  (4, 4, 4.9, '2000-01-01', '0000-00-00', now(), 1),
  (5, 5, 3.5, '2000-01-01', '0000-00-00', now(), 1);

-- Library 1 is compiled for every report and charge; it starts empty.
INSERT INTO `procedures` (`id`, `idowner`, `parent`, `isfolder`, `name`, `name_short`, `comment`, `content`,
                          `date_ins`, `author`)
VALUES (1, 0, 0, 2, 'Основная библиотека процедур', 'Основная', '', '', now(), 1);

-- The own organisation.
INSERT INTO `org` (`id`, `name`, `name_short`, `services`, `mainprovider`, `date_ins`, `author`)
VALUES (1, 'Управляющая организация', 'УО', '', 1, now(), 1);

-- Constants that the organisation settings window keeps in step with its fields.
INSERT INTO `constant` (`alias`, `name`, `type`, `len`, `dec`, `value`, `NameSetUp`, `date_ins`, `author`) VALUES
  ('name', 'Наименование организации', 'C', 255, 0, 'Управляющая организация', 'name', now(), 1),
  ('fio_head', 'ФИО руководителя', 'C', 100, 0, '', 'fio_head', now(), 1),
  ('pos_head', 'Должность руководителя', 'C', 100, 0, '', 'pos_head', now(), 1),
  ('fio_accgen', 'ФИО главного бухгалтера', 'C', 100, 0, '', 'fio_accgen', now(), 1),
  ('fio_cashier', 'ФИО кассира', 'C', 100, 0, '', 'fio_cashier', now(), 1),
  ('kind_activ', 'Вид деятельности', 'C', 255, 0, '', 'kind_activ', now(), 1),
  ('type_own', 'Форма собственности', 'C', 100, 0, '', 'type_own', now(), 1),
  ('phone', 'Телефоны', 'C', 100, 0, '', 'phone', now(), 1),
  ('fio_passport', 'ФИО паспортиста', 'C', 100, 0, '', 'fio_passport', now(), 1),
  ('addres', 'Адрес организации', 'C', 255, 0, '', 'addres', now(), 1),
  ('f3_monthplat', 'Расчетная ведомость: месяцев платежей', 'N', 3, 0, '', 'f3_monthplat', now(), 1),
  ('f3_monthpu', 'Расчетная ведомость: месяцев показаний', 'N', 3, 0, '', 'f3_monthpu', now(), 1),
  ('cf3_penistart', 'Расчет за интервал: пени на начало', 'L', 1, 0, '0', 'flag_penistart', now(), 1),
  ('cf3_peninac', 'Расчет за интервал: начислено пени', 'L', 1, 0, '0', 'flag_peninac', now(), 1),
  ('cf3_penipay', 'Расчет за интервал: оплачено пени', 'L', 1, 0, '0', 'flag_penipay', now(), 1),
  ('cf3_result', 'Расчет за интервал: итоговая строка', 'L', 1, 0, '0', 'cf3_result', now(), 1);

COMMIT;
