// Plain-language instruction reading shared by the chat, jobs, workflows and
// scheduled-task screens: pure functions over text, no Angular.
export { cleanInstruction } from './clean-instruction';
export { detectTriggerType, parseScheduleFromText } from './schedule';
export type { Schedule, TriggerType } from './schedule';
export { matchSkillByKeywords, skillKeywordTable } from './skill-keywords';
export type { SkillKeywordEntry, SkillMatch } from './skill-keywords';
export { splitParallelWithSynthesis, splitSequentialSteps } from './steps';
export type { StepRecord } from './steps';
export { TASK_TITLE_MAX, shortTaskTitle } from './task-title';
