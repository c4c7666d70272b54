// One module per drawing: importing the package's index would make every build read all of its
// six thousand icons.
import AccountRecoveryIcon from '@hugeicons/core-free-icons/AccountRecoveryIcon';
import Add01Icon from '@hugeicons/core-free-icons/Add01Icon';
import AiBrain02Icon from '@hugeicons/core-free-icons/AiBrain02Icon';
import Alert02Icon from '@hugeicons/core-free-icons/Alert02Icon';
import AlertCircleIcon from '@hugeicons/core-free-icons/AlertCircleIcon';
import AnalyticsDownIcon from '@hugeicons/core-free-icons/AnalyticsDownIcon';
import AnalyticsUpIcon from '@hugeicons/core-free-icons/AnalyticsUpIcon';
import ArrowDown01Icon from '@hugeicons/core-free-icons/ArrowDown01Icon';
import ArrowDownRight01Icon from '@hugeicons/core-free-icons/ArrowDownRight01Icon';
import ArrowLeft01Icon from '@hugeicons/core-free-icons/ArrowLeft01Icon';
import ArrowRight01Icon from '@hugeicons/core-free-icons/ArrowRight01Icon';
import ArrowUp01Icon from '@hugeicons/core-free-icons/ArrowUp01Icon';
import ArrowUpRight01Icon from '@hugeicons/core-free-icons/ArrowUpRight01Icon';
import Attachment01Icon from '@hugeicons/core-free-icons/Attachment01Icon';
import Award01Icon from '@hugeicons/core-free-icons/Award01Icon';
import BankIcon from '@hugeicons/core-free-icons/BankIcon';
import BarChartIcon from '@hugeicons/core-free-icons/BarChartIcon';
import BeachIcon from '@hugeicons/core-free-icons/BeachIcon';
import BinocularsIcon from '@hugeicons/core-free-icons/BinocularsIcon';
import BotIcon from '@hugeicons/core-free-icons/BotIcon';
import Bug01Icon from '@hugeicons/core-free-icons/Bug01Icon';
import Building02Icon from '@hugeicons/core-free-icons/Building02Icon';
import Building06Icon from '@hugeicons/core-free-icons/Building06Icon';
import BulbIcon from '@hugeicons/core-free-icons/BulbIcon';
import Calendar01Icon from '@hugeicons/core-free-icons/Calendar01Icon';
import Calendar03Icon from '@hugeicons/core-free-icons/Calendar03Icon';
import Camera01Icon from '@hugeicons/core-free-icons/Camera01Icon';
import Cancel01Icon from '@hugeicons/core-free-icons/Cancel01Icon';
import CancelCircleIcon from '@hugeicons/core-free-icons/CancelCircleIcon';
import Car01Icon from '@hugeicons/core-free-icons/Car01Icon';
import ChartBarLineIcon from '@hugeicons/core-free-icons/ChartBarLineIcon';
import ChartLineData01Icon from '@hugeicons/core-free-icons/ChartLineData01Icon';
import CheckmarkCircle02Icon from '@hugeicons/core-free-icons/CheckmarkCircle02Icon';
import CheckmarkSquare02Icon from '@hugeicons/core-free-icons/CheckmarkSquare02Icon';
import CircleArrowDown01Icon from '@hugeicons/core-free-icons/CircleArrowDown01Icon';
import CircleArrowUp01Icon from '@hugeicons/core-free-icons/CircleArrowUp01Icon';
import ClipboardIcon from '@hugeicons/core-free-icons/ClipboardIcon';
import Clock01Icon from '@hugeicons/core-free-icons/Clock01Icon';
import CodeIcon from '@hugeicons/core-free-icons/CodeIcon';
import ComputerIcon from '@hugeicons/core-free-icons/ComputerIcon';
import Copy01Icon from '@hugeicons/core-free-icons/Copy01Icon';
import CourtHouseIcon from '@hugeicons/core-free-icons/CourtHouseIcon';
import CpuIcon from '@hugeicons/core-free-icons/CpuIcon';
import CreditCardIcon from '@hugeicons/core-free-icons/CreditCardIcon';
import CrownIcon from '@hugeicons/core-free-icons/CrownIcon';
import DashboardSpeed02Icon from '@hugeicons/core-free-icons/DashboardSpeed02Icon';
import DashboardSquare02Icon from '@hugeicons/core-free-icons/DashboardSquare02Icon';
import Delete02Icon from '@hugeicons/core-free-icons/Delete02Icon';
import Dollar01Icon from '@hugeicons/core-free-icons/Dollar01Icon';
import Download01Icon from '@hugeicons/core-free-icons/Download01Icon';
import Download04Icon from '@hugeicons/core-free-icons/Download04Icon';
import DragDropVerticalIcon from '@hugeicons/core-free-icons/DragDropVerticalIcon';
import FavouriteIcon from '@hugeicons/core-free-icons/FavouriteIcon';
import File01Icon from '@hugeicons/core-free-icons/File01Icon';
import File02Icon from '@hugeicons/core-free-icons/File02Icon';
import FileExportIcon from '@hugeicons/core-free-icons/FileExportIcon';
import FileScriptIcon from '@hugeicons/core-free-icons/FileScriptIcon';
import FlashIcon from '@hugeicons/core-free-icons/FlashIcon';
import FloppyDiskIcon from '@hugeicons/core-free-icons/FloppyDiskIcon';
import Folder01Icon from '@hugeicons/core-free-icons/Folder01Icon';
import FolderOpenIcon from '@hugeicons/core-free-icons/FolderOpenIcon';
import GitBranchIcon from '@hugeicons/core-free-icons/GitBranchIcon';
import GithubIcon from '@hugeicons/core-free-icons/GithubIcon';
import GlobalIcon from '@hugeicons/core-free-icons/GlobalIcon';
import GridViewIcon from '@hugeicons/core-free-icons/GridViewIcon';
import HealthIcon from '@hugeicons/core-free-icons/HealthIcon';
import HelpCircleIcon from '@hugeicons/core-free-icons/HelpCircleIcon';
import Image01Icon from '@hugeicons/core-free-icons/Image01Icon';
import InboxIcon from '@hugeicons/core-free-icons/InboxIcon';
import InformationCircleIcon from '@hugeicons/core-free-icons/InformationCircleIcon';
import Invoice01Icon from '@hugeicons/core-free-icons/Invoice01Icon';
import Key01Icon from '@hugeicons/core-free-icons/Key01Icon';
import LeftToRightListBulletIcon from '@hugeicons/core-free-icons/LeftToRightListBulletIcon';
import LeftToRightListNumberIcon from '@hugeicons/core-free-icons/LeftToRightListNumberIcon';
import Link01Icon from '@hugeicons/core-free-icons/Link01Icon';
import LinkSquare02Icon from '@hugeicons/core-free-icons/LinkSquare02Icon';
import Linkedin01Icon from '@hugeicons/core-free-icons/Linkedin01Icon';
import Loading02Icon from '@hugeicons/core-free-icons/Loading02Icon';
import Loading03Icon from '@hugeicons/core-free-icons/Loading03Icon';
import Logout01Icon from '@hugeicons/core-free-icons/Logout01Icon';
import Mail01Icon from '@hugeicons/core-free-icons/Mail01Icon';
import Megaphone01Icon from '@hugeicons/core-free-icons/Megaphone01Icon';
import Menu01Icon from '@hugeicons/core-free-icons/Menu01Icon';
import Message01Icon from '@hugeicons/core-free-icons/Message01Icon';
import Mic01Icon from '@hugeicons/core-free-icons/Mic01Icon';
import MicOff01Icon from '@hugeicons/core-free-icons/MicOff01Icon';
import MoneyBag02Icon from '@hugeicons/core-free-icons/MoneyBag02Icon';
import MoneyReceive01Icon from '@hugeicons/core-free-icons/MoneyReceive01Icon';
import MoneySavingJarIcon from '@hugeicons/core-free-icons/MoneySavingJarIcon';
import MoneySend01Icon from '@hugeicons/core-free-icons/MoneySend01Icon';
import Moon02Icon from '@hugeicons/core-free-icons/Moon02Icon';
import MoreVerticalIcon from '@hugeicons/core-free-icons/MoreVerticalIcon';
import Mortarboard01Icon from '@hugeicons/core-free-icons/Mortarboard01Icon';
import PackageIcon from '@hugeicons/core-free-icons/PackageIcon';
import PaintBoardIcon from '@hugeicons/core-free-icons/PaintBoardIcon';
import PauseIcon from '@hugeicons/core-free-icons/PauseIcon';
import PenTool01Icon from '@hugeicons/core-free-icons/PenTool01Icon';
import PencilEdit01Icon from '@hugeicons/core-free-icons/PencilEdit01Icon';
import PieChartIcon from '@hugeicons/core-free-icons/PieChartIcon';
import PiggyBankIcon from '@hugeicons/core-free-icons/PiggyBankIcon';
import Plant01Icon from '@hugeicons/core-free-icons/Plant01Icon';
import PlayCircleIcon from '@hugeicons/core-free-icons/PlayCircleIcon';
import PlayIcon from '@hugeicons/core-free-icons/PlayIcon';
import Plug01Icon from '@hugeicons/core-free-icons/Plug01Icon';
import PowerIcon from '@hugeicons/core-free-icons/PowerIcon';
import PulseRectangle01Icon from '@hugeicons/core-free-icons/PulseRectangle01Icon';
import ReceiptDollarIcon from '@hugeicons/core-free-icons/ReceiptDollarIcon';
import RefreshIcon from '@hugeicons/core-free-icons/RefreshIcon';
import RepeatIcon from '@hugeicons/core-free-icons/RepeatIcon';
import Restaurant01Icon from '@hugeicons/core-free-icons/Restaurant01Icon';
import Rocket01Icon from '@hugeicons/core-free-icons/Rocket01Icon';
import SaveIcon from '@hugeicons/core-free-icons/SaveIcon';
import Search01Icon from '@hugeicons/core-free-icons/Search01Icon';
import SearchCheckIcon from '@hugeicons/core-free-icons/SearchCheckIcon';
import SecurityCheckIcon from '@hugeicons/core-free-icons/SecurityCheckIcon';
import SecurityWarningIcon from '@hugeicons/core-free-icons/SecurityWarningIcon';
import SentIcon from '@hugeicons/core-free-icons/SentIcon';
import Settings01Icon from '@hugeicons/core-free-icons/Settings01Icon';
import Settings02Icon from '@hugeicons/core-free-icons/Settings02Icon';
import Share08Icon from '@hugeicons/core-free-icons/Share08Icon';
import Shield01Icon from '@hugeicons/core-free-icons/Shield01Icon';
import ShoppingBag01Icon from '@hugeicons/core-free-icons/ShoppingBag01Icon';
import ShoppingCart01Icon from '@hugeicons/core-free-icons/ShoppingCart01Icon';
import ShoppingCart02Icon from '@hugeicons/core-free-icons/ShoppingCart02Icon';
import SidebarLeftIcon from '@hugeicons/core-free-icons/SidebarLeftIcon';
import SparklesIcon from '@hugeicons/core-free-icons/SparklesIcon';
import SquareIcon from '@hugeicons/core-free-icons/SquareIcon';
import SquareLock02Icon from '@hugeicons/core-free-icons/SquareLock02Icon';
import StarIcon from '@hugeicons/core-free-icons/StarIcon';
import StopIcon from '@hugeicons/core-free-icons/StopIcon';
import Store01Icon from '@hugeicons/core-free-icons/Store01Icon';
import Sun03Icon from '@hugeicons/core-free-icons/Sun03Icon';
import Target02Icon from '@hugeicons/core-free-icons/Target02Icon';
import TextAlignLeftIcon from '@hugeicons/core-free-icons/TextAlignLeftIcon';
import Tick02Icon from '@hugeicons/core-free-icons/Tick02Icon';
import ToggleOffIcon from '@hugeicons/core-free-icons/ToggleOffIcon';
import ToggleOnIcon from '@hugeicons/core-free-icons/ToggleOnIcon';
import TruckIcon from '@hugeicons/core-free-icons/TruckIcon';
import Undo02Icon from '@hugeicons/core-free-icons/Undo02Icon';
import Upload01Icon from '@hugeicons/core-free-icons/Upload01Icon';
import UserCircleIcon from '@hugeicons/core-free-icons/UserCircleIcon';
import UserIcon from '@hugeicons/core-free-icons/UserIcon';
import UserMultipleIcon from '@hugeicons/core-free-icons/UserMultipleIcon';
import UserSettings01Icon from '@hugeicons/core-free-icons/UserSettings01Icon';
import ViewIcon from '@hugeicons/core-free-icons/ViewIcon';
import ViewOffIcon from '@hugeicons/core-free-icons/ViewOffIcon';
import Wallet01Icon from '@hugeicons/core-free-icons/Wallet01Icon';
import WebhookIcon from '@hugeicons/core-free-icons/WebhookIcon';
import WifiOff01Icon from '@hugeicons/core-free-icons/WifiOff01Icon';
// The smart scanner's and the insights' drawings.
import Alert01Icon from '@hugeicons/core-free-icons/Alert01Icon';
import Briefcase01Icon from '@hugeicons/core-free-icons/Briefcase01Icon';
import ChartDecreaseIcon from '@hugeicons/core-free-icons/ChartDecreaseIcon';
import Coffee01Icon from '@hugeicons/core-free-icons/Coffee01Icon';
import GiftIcon from '@hugeicons/core-free-icons/GiftIcon';
import HourglassIcon from '@hugeicons/core-free-icons/HourglassIcon';
import Layers01Icon from '@hugeicons/core-free-icons/Layers01Icon';
import MedicalFileIcon from '@hugeicons/core-free-icons/MedicalFileIcon';
import MoneyRemove02Icon from '@hugeicons/core-free-icons/MoneyRemove02Icon';
import PawPrintIcon from '@hugeicons/core-free-icons/PawPrintIcon';
import Time04Icon from '@hugeicons/core-free-icons/Time04Icon';
import type { IconSvgObject } from '@hugeicons/angular';

import { asPaths } from './svg-paths';

/** A drawing of the Hugeicons set, as `hugeicons-icon` takes it. */
export type IconDrawing = IconSvgObject;

/**
 * Every icon name that the screens may use, each with its drawing from the
 * free Hugeicons set (24 x 24, stroked). Names that mean the same picture
 * (a chevron and its arrow, "pencil" and "edit", ...) share one drawing
 * object; every other name has a drawing of its own.
 */
const DRAWINGS: Readonly<Record<string, IconDrawing>> = {
  'alert-circle': AlertCircleIcon,
  'alert-triangle': Alert02Icon,
  check: Tick02Icon,
  'check-circle': CheckmarkCircle02Icon,
  'check-circle-2': CheckmarkCircle02Icon,
  'check-square': CheckmarkSquare02Icon,
  x: Cancel01Icon,
  'x-circle': CancelCircleIcon,
  'help-circle': HelpCircleIcon,
  'information-circle': InformationCircleIcon,
  loader: Loading03Icon,
  'loader-2': Loading02Icon,
  'arrow-down': ArrowDown01Icon,
  'arrow-down-right': ArrowDownRight01Icon,
  'arrow-left': ArrowLeft01Icon,
  'arrow-right': ArrowRight01Icon,
  'arrow-up': ArrowUp01Icon,
  'arrow-up-right': ArrowUpRight01Icon,
  'arrow-down-circle': CircleArrowDown01Icon,
  'arrow-up-circle': CircleArrowUp01Icon,
  'chevron-down': ArrowDown01Icon,
  'chevron-left': ArrowLeft01Icon,
  'chevron-right': ArrowRight01Icon,
  'chevron-up': ArrowUp01Icon,
  'layout-dashboard': DashboardSquare02Icon,
  'layout-grid': GridViewIcon,
  list: LeftToRightListBulletIcon,
  'list-ordered': LeftToRightListNumberIcon,
  'grip-vertical': DragDropVerticalIcon,
  'more-vertical': MoreVerticalIcon,
  search: Search01Icon,
  'search-check': SearchCheckIcon,
  globe: GlobalIcon,
  'external-link': LinkSquare02Icon,
  link: Link01Icon,
  inbox: InboxIcon,
  binoculars: BinocularsIcon,
  play: PlayIcon,
  'play-circle': PlayCircleIcon,
  pause: PauseIcon,
  power: PowerIcon,
  'refresh-cw': RefreshIcon,
  'refresh-ccw': RefreshIcon,
  repeat: RepeatIcon,
  'rotate-ccw': Undo02Icon,
  mail: Mail01Icon,
  send: SentIcon,
  'message-square': Message01Icon,
  'message-circle': Message01Icon,
  megaphone: Megaphone01Icon,
  webhook: WebhookIcon,
  file: File01Icon,
  'file-code': FileScriptIcon,
  'file-text': File02Icon,
  'file-export': FileExportIcon,
  'folder-open': FolderOpenIcon,
  copy: Copy01Icon,
  pencil: PencilEdit01Icon,
  'pencil-edit-01': PencilEdit01Icon,
  edit: PencilEdit01Icon,
  save: SaveIcon,
  download: Download01Icon,
  'download-04': Download04Icon,
  upload: Upload01Icon,
  paperclip: Attachment01Icon,
  code: CodeIcon,
  image: Image01Icon,
  camera: Camera01Icon,
  'credit-card': CreditCardIcon,
  wallet: Wallet01Icon,
  landmark: CourtHouseIcon,
  bank: BankIcon,
  'dollar-sign': Dollar01Icon,
  receipt: ReceiptDollarIcon,
  'piggy-bank': PiggyBankIcon,
  'money-jar': MoneySavingJarIcon,
  'money-bag': MoneyBag02Icon,
  'money-send': MoneySend01Icon,
  'money-receive-01': MoneyReceive01Icon,
  'building-06': Building06Icon,
  invoice: Invoice01Icon,
  'shopping-bag': ShoppingBag01Icon,
  'shopping-cart': ShoppingCart01Icon,
  'shopping-cart-02': ShoppingCart02Icon,
  store: Store01Icon,
  user: UserIcon,
  'user-circle': UserCircleIcon,
  users: UserMultipleIcon,
  shield: Shield01Icon,
  'shield-alert': SecurityWarningIcon,
  'shield-check': SecurityCheckIcon,
  key: Key01Icon,
  eye: ViewIcon,
  'eye-off': ViewOffIcon,
  mic: Mic01Icon,
  'mic-off': MicOff01Icon,
  bot: BotIcon,
  'ai-brain-02': AiBrain02Icon,
  'speedometer-02': DashboardSpeed02Icon,
  'user-settings-01': UserSettings01Icon,
  'bar-chart': BarChartIcon,
  'bar-chart-2': BarChartIcon,
  'bar-chart-3': ChartBarLineIcon,
  'trending-up': AnalyticsUpIcon,
  'trending-down': AnalyticsDownIcon,
  'toggle-left': ToggleOffIcon,
  'toggle-right': ToggleOnIcon,
  award: Award01Icon,
  beach: BeachIcon,
  bug: Bug01Icon,
  'building-2': Building02Icon,
  calendar: Calendar01Icon,
  'calendar-03': Calendar03Icon,
  clock: Clock01Icon,
  clipboard: ClipboardIcon,
  crown: CrownIcon,
  lightbulb: BulbIcon,
  monitor: ComputerIcon,
  moon: Moon02Icon,
  package: PackageIcon,
  plug: Plug01Icon,
  sparkles: SparklesIcon,
  sparkle: SparklesIcon,
  square: SquareIcon,
  star: StarIcon,
  sun: Sun03Icon,
  zap: FlashIcon,
  plus: Add01Icon,
  'trash-2': Delete02Icon,
  'delete-02': Delete02Icon,
  'git-branch': GitBranchIcon,
  github: GithubIcon,
  linkedin: Linkedin01Icon,
  'wifi-off': WifiOff01Icon,
  'floppy-disk': FloppyDiskIcon,
  settings: Settings02Icon,
  'settings-01': Settings01Icon,
  plant: Plant01Icon,
  target: Target02Icon,
  'target-02': Target02Icon,
  'chart-bar-line': ChartBarLineIcon,
  'chart-line-data-01': ChartLineData01Icon,
  'pie-chart': PieChartIcon,
  health: HealthIcon,
  'account-recovery': AccountRecoveryIcon,
  cpu: CpuIcon,
  palette: PaintBoardIcon,
  lock: SquareLock02Icon,
  'align-left': TextAlignLeftIcon,
  'share-2': Share08Icon,
  'pen-tool': PenTool01Icon,
  heart: FavouriteIcon,
  'graduation-cap': Mortarboard01Icon,
  folder: Folder01Icon,
  utensils: Restaurant01Icon,
  truck: TruckIcon,
  car: Car01Icon,
  'log-out': Logout01Icon,
  stop: StopIcon,
  'heart-pulse': PulseRectangle01Icon,
  sidebar: SidebarLeftIcon,
  menu: Menu01Icon,
  // ---- the smart scanner and the insights ----
  coffee: Coffee01Icon,
  layers: Layers01Icon,
  'money-remove-02': MoneyRemove02Icon,
  'calendar-01': Calendar01Icon,
  hourglass: HourglassIcon,
  'chart-decrease': ChartDecreaseIcon,
  'time-04': Time04Icon,
  'restaurant-01': Restaurant01Icon,
  'alert-01': Alert01Icon,
  'medical-file': MedicalFileIcon,
  'dog-01': PawPrintIcon,
  gift: GiftIcon,
  'clock-01': Clock01Icon,
  'briefcase-01': Briefcase01Icon,
  // The financial planner's risk choices.
  rocket: Rocket01Icon,
};

/** Each drawing once with its shapes as paths; names that shared a drawing still share one. */
const converted = new Map<IconDrawing, IconDrawing>();
export const iconRegistry: Readonly<Record<string, IconDrawing>> = Object.freeze(
  Object.fromEntries(
    Object.entries(DRAWINGS).map(([name, drawing]) => {
      if (!converted.has(drawing)) converted.set(drawing, asPaths(drawing));
      return [name, converted.get(drawing)!];
    }),
  ),
);

/** The drawing of a name; a name the registry does not hold draws "plus". */
export function iconDrawing(name: string): IconDrawing {
  return Object.hasOwn(iconRegistry, name) ? iconRegistry[name] : iconRegistry['plus'];
}
