-- Tables and first rows of a new shop's database (load into an empty database made with
-- DEFAULT CHARACTER SET gbk). The columns that the program's schema upgrade adds at every
-- connect (二消表, `2014`, 设置.无限库存/二消模板/锅底/新版提示/抽奖, 酒水账单.锅底编号,
-- 账单.备注/清台备注, 会员.会员类型) are left to it, so it also seeds their defaults.
-- Money and counts are stored as the texts the program writes; stock, visits and points are
-- numeric so that lists sort by amount.

CREATE TABLE `登录` (
  `id` bigint NOT NULL AUTO_INCREMENT,
  `姓名` varchar(50) DEFAULT NULL,
  `密码` varchar(50) DEFAULT NULL,
  `权限` varchar(100) DEFAULT NULL,
  `类型` varchar(50) DEFAULT NULL,
  `座限` varchar(50) DEFAULT NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

CREATE TABLE `设置` (
  `id` bigint NOT NULL AUTO_INCREMENT,
  `设置限时` varchar(50) DEFAULT NULL,
  `帮助提示` varchar(50) DEFAULT NULL,
  `店名` varchar(255) DEFAULT NULL,
  `其他价格` varchar(255) DEFAULT NULL,
  `押金` varchar(50) DEFAULT NULL,
  `餐具` varchar(50) DEFAULT NULL,
  `中午价格` varchar(255) DEFAULT NULL,
  `晚上价格` varchar(255) DEFAULT NULL,
  `循环时间` varchar(50) DEFAULT NULL,
  `中午时间` varchar(50) DEFAULT NULL,
  `晚上时间` varchar(50) DEFAULT NULL,
  `联系电话` varchar(255) DEFAULT NULL,
  `qq号码` varchar(255) DEFAULT NULL,
  `托盘提示` varchar(50) DEFAULT NULL,
  `积分` varchar(50) DEFAULT NULL,
  `邮件` text DEFAULT NULL,
  `模板` text DEFAULT NULL,
  `打印` varchar(255) DEFAULT NULL,
  `消费模式` varchar(50) DEFAULT NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

CREATE TABLE `桌台` (
  `编号` bigint NOT NULL AUTO_INCREMENT,
  `桌号` varchar(50) DEFAULT NULL,
  `区位` varchar(50) DEFAULT NULL,
  `状态` varchar(50) NOT NULL DEFAULT '虚席以待',
  `时间` varchar(50) NOT NULL DEFAULT '100年1月1日',
  `流水` varchar(50) NOT NULL DEFAULT '',
  PRIMARY KEY (`编号`),
  KEY `流水` (`流水`),
  KEY `区位` (`区位`, `桌号`),
  KEY `桌号` (`桌号`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

CREATE TABLE `桌台分类` (
  `分类` varchar(50) DEFAULT NULL
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

CREATE TABLE `账单` (
  `id` bigint NOT NULL AUTO_INCREMENT,
  `流水` varchar(50) DEFAULT NULL,
  `桌号` varchar(50) DEFAULT NULL,
  `人次` varchar(50) DEFAULT NULL,
  `老人` varchar(50) DEFAULT NULL,
  `成人` varchar(50) DEFAULT NULL,
  `儿童` varchar(50) DEFAULT NULL,
  `押金` varchar(50) DEFAULT NULL,
  `现金消费` varchar(50) DEFAULT NULL,
  `操作员` varchar(50) DEFAULT NULL,
  `交班状态` varchar(50) DEFAULT NULL,
  `时间` varchar(50) DEFAULT NULL,
  `餐具` varchar(50) DEFAULT NULL,
  `酒水` varchar(50) DEFAULT NULL,
  `成老童` varchar(50) DEFAULT NULL,
  `自定义押金` varchar(50) DEFAULT NULL,
  `结算` varchar(50) DEFAULT NULL,
  `时间段` varchar(255) DEFAULT NULL,
  `详细时间` varchar(50) DEFAULT NULL,
  `锅底` decimal(50,2) DEFAULT NULL,
  `消费类型` varchar(50) DEFAULT NULL,
  PRIMARY KEY (`id`),
  KEY `流水` (`流水`),
  KEY `时间` (`时间`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

-- 出库: 1 when the line's goods were taken from stock, 0 when not; NULL on lines written
-- before lines recorded it (they follow the stock setting at their return).
CREATE TABLE `酒水账单` (
  `id` bigint NOT NULL AUTO_INCREMENT,
  `名称` varchar(255) DEFAULT NULL,
  `数量` varchar(50) DEFAULT NULL,
  `单价` varchar(50) DEFAULT NULL,
  `流水` varchar(50) DEFAULT NULL,
  `商品编号` varchar(50) DEFAULT NULL,
  `时间` varchar(50) DEFAULT NULL,
  `出库` tinyint(1) DEFAULT NULL,
  PRIMARY KEY (`id`),
  KEY `流水` (`流水`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

CREATE TABLE `交班` (
  `id` bigint NOT NULL AUTO_INCREMENT,
  `流水` varchar(50) DEFAULT NULL,
  `桌号` varchar(50) DEFAULT NULL,
  `消费类型` varchar(50) DEFAULT NULL,
  `收入` varchar(50) DEFAULT NULL,
  `支出` varchar(50) DEFAULT NULL,
  `操作员` varchar(50) DEFAULT NULL,
  `交班状态` varchar(50) DEFAULT NULL,
  `时间` varchar(50) DEFAULT NULL,
  `详细时间` varchar(50) DEFAULT NULL,
  PRIMARY KEY (`id`),
  KEY `流水` (`流水`),
  KEY `操作员交班状态` (`操作员`, `交班状态`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

CREATE TABLE `日记账` (
  `id` bigint NOT NULL AUTO_INCREMENT,
  `摘要` varchar(255) DEFAULT NULL,
  `收入` varchar(50) DEFAULT NULL,
  `支出` varchar(50) DEFAULT NULL,
  `操作员` varchar(50) DEFAULT NULL,
  `时间` varchar(50) DEFAULT NULL,
  `详细时间` varchar(50) DEFAULT NULL,
  PRIMARY KEY (`id`),
  KEY `时间` (`时间`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

CREATE TABLE `会员` (
  `id` bigint NOT NULL AUTO_INCREMENT,
  `卡号` varchar(50) DEFAULT NULL,
  `姓名` varchar(50) DEFAULT NULL,
  `性别` varchar(50) DEFAULT NULL,
  `手机` varchar(50) DEFAULT NULL,
  `生日` varchar(50) DEFAULT NULL,
  `身份证号` varchar(50) DEFAULT NULL,
  `消费次数` int NOT NULL DEFAULT 0,
  `消费积分` decimal(20,2) NOT NULL DEFAULT 0,
  `已兑积分` decimal(20,2) NOT NULL DEFAULT 0,
  `注册时间` varchar(50) DEFAULT NULL,
  PRIMARY KEY (`id`),
  KEY `卡号` (`卡号`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

CREATE TABLE `兑换记录` (
  `id` bigint NOT NULL AUTO_INCREMENT,
  `卡号` varchar(50) DEFAULT NULL,
  `姓名` varchar(50) DEFAULT NULL,
  `消费积分` varchar(50) DEFAULT NULL,
  `剩余积分` varchar(50) DEFAULT NULL,
  `商品名称` varchar(255) DEFAULT NULL,
  `兑换数量` varchar(50) DEFAULT NULL,
  `时间` varchar(50) DEFAULT NULL,
  `详细时间` varchar(50) DEFAULT NULL,
  PRIMARY KEY (`id`),
  KEY `卡号` (`卡号`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

CREATE TABLE `商品` (
  `id` bigint NOT NULL AUTO_INCREMENT,
  `名称` varchar(255) DEFAULT NULL,
  `价格` varchar(50) DEFAULT NULL,
  `数量` double NOT NULL DEFAULT 0,
  `拼音` varchar(255) DEFAULT NULL,
  `单位` varchar(50) DEFAULT NULL,
  `提供商姓名` varchar(255) DEFAULT NULL,
  `提供商电话` varchar(255) DEFAULT NULL,
  `商品类型` varchar(50) DEFAULT NULL,
  `库存报警` varchar(50) DEFAULT NULL,
  `积分` varchar(50) DEFAULT NULL,
  `状态` varchar(50) DEFAULT NULL,
  `商品编码` varchar(50) DEFAULT NULL,
  `图片` longblob DEFAULT NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

CREATE TABLE `分类` (
  `id` bigint NOT NULL AUTO_INCREMENT,
  `名称` varchar(50) DEFAULT NULL,
  `类型` varchar(50) DEFAULT NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

CREATE TABLE `大类` (
  `类` varchar(50) DEFAULT NULL
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

CREATE TABLE `锅底` (
  `id` bigint NOT NULL AUTO_INCREMENT,
  `锅底` varchar(50) DEFAULT NULL,
  `价格` varchar(50) DEFAULT NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

-- A new bill's serial, reserved by the terminal that made it until its bill is opened or its
-- order left; 终端 names the lock by which that terminal shows it is alive, 启动 the run of the
-- server in which it last did (服务器启动).
CREATE TABLE `流水预留` (
  `流水` varchar(50) NOT NULL,
  `终端` varchar(64) NOT NULL,
  `启动` varchar(64) NOT NULL DEFAULT '',
  `时间` datetime NOT NULL DEFAULT current_timestamp(),
  PRIMARY KEY (`流水`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

-- One row naming the server's current run: in memory, so a restart empties it.
CREATE TABLE `服务器启动` (
  `id` int NOT NULL,
  `标记` varchar(64) NOT NULL,
  PRIMARY KEY (`id`)
) ENGINE=MEMORY DEFAULT CHARSET=gbk;

CREATE TABLE `刷新` (
  `id` bigint NOT NULL AUTO_INCREMENT,
  `刷新` varchar(50) DEFAULT NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

INSERT INTO `设置` (`id`, `设置限时`, `帮助提示`, `店名`, `其他价格`, `押金`, `餐具`, `中午价格`, `晚上价格`,
  `循环时间`, `中午时间`, `晚上时间`, `联系电话`, `qq号码`, `托盘提示`, `积分`, `邮件`, `模板`, `打印`, `消费模式`)
VALUES (1, '180', '是', '自助火锅店', '28-48-18', '20.00', '2.00', '25-45-20', '30-55-25',
  '是', '11-14', '17-21', '', '', '否', '1', 'qq|25||||营业日报|22:00:00|否|是|是',
  CONCAT('$店名$\r\n',
    '===============================\r\n',
    '桌号：$桌号$\r\n',
    '编号：$编号$\r\n',
    '时间：$日期$\r\n',
    '-------------------------------\r\n',
    '老人价格: $老人价格$ × $老人$\r\n',
    '成人价格: $成人价格$ × $成人$\r\n',
    '儿童价格: $儿童价格$ × $儿童$\r\n',
    '总 人 数: $人数$\r\n',
    '人员合计: $人员合计$\r\n',
    '-------------------------------\r\n',
    '名称        数量       价格\r\n',
    '$报表$\r\n',
    '酒水合计：$酒水合计$\r\n',
    '锅底金额：$锅底金额$\r\n',
    '餐具：$餐具$    押金：$押金$\r\n',
    '===============================\r\n',
    '应收金额：$应收金额$\r\n',
    '实收金额：$实收金额$\r\n',
    '找零金额：$找零金额$\r\n',
    '合计：$合计$\r\n',
    '-------------------------------\r\n',
    '订餐电话：$订餐电话$\r\n',
    '        谢谢惠顾，欢迎再来'),
  '是|1|是|1|是|1', '后结算');

INSERT INTO `刷新` (`id`, `刷新`) VALUES (1, '1');

INSERT INTO `登录` (`姓名`, `密码`, `权限`, `类型`, `座限`)
VALUES ('admin', '123456', '1|1|1|1|1|1|1|1|1|', '超级管理员', '一区');

INSERT INTO `桌台分类` (`分类`) VALUES ('一区'), ('二区'), ('三区');

INSERT INTO `大类` (`类`) VALUES ('商品单位'), ('商品类型');
