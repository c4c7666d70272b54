// Generates the tool-provider catalogue from the table below: the constant
// array the page compiles (src/app/connections/provider-catalog.data.ts) and
// the same records as the front-end file "/provider_catalog.json", so that
// the two cannot differ. Both outputs are committed; run this after editing
// the table:
//
//   node scripts/provider-catalog.mjs
//
// Application credentials (OAuth client ids and secrets, the API keys of the
// key-based services) are settings of the build or installation: the records
// carry the fields with empty texts, never a value.
import { writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const WEB = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const DATA_FILE = join(WEB, 'src', 'app', 'connections', 'provider-catalog.data.ts');
export const JSON_FILE = join(WEB, 'public', 'provider_catalog.json');

/** Where an authorisation returns: the cloud API server. */
const REDIRECT_URI = 'https://api.wexo.app/oauth/redirect';

// One line per provider, grouped by category:
//   providerId | display name | source | tags | description
// source: "npm:" package, "pypi:" package, "cmd:" program, or "url:" remote address.
const TABLE = `
# development
github | GitHub | npm:@modelcontextprotocol/server-github | git,repositories,issues | Work with GitHub repositories, issues, pull requests and code search.
gitlab | GitLab | npm:@modelcontextprotocol/server-gitlab | git,repositories,merge-requests | Manage GitLab projects, merge requests, issues and pipelines.
bitbucket | Bitbucket | npm:bitbucket-mcp | git,repositories,atlassian | Browse Bitbucket repositories, branches and pull requests.
git | Git | pypi:mcp-server-git | git,version-control,local | Read, search and change local Git repositories.
jira | Jira | url:https://mcp.atlassian.com/v1/sse | issues,atlassian,agile | Search, create and update Jira issues and sprints.
linear | Linear | url:https://mcp.linear.app/sse | issues,projects,agile | Create and track Linear issues, projects and cycles.
sentry | Sentry | url:https://mcp.sentry.dev/mcp | errors,monitoring,debugging | Investigate Sentry errors, releases and performance issues.
vercel | Vercel | url:https://mcp.vercel.com | deployments,hosting,frontend | Inspect Vercel projects, deployments and build logs.
netlify | Netlify | npm:@netlify/mcp | deployments,hosting,frontend | Create, deploy and manage Netlify sites.
cloudflare-workers | Cloudflare Workers | npm:@cloudflare/mcp-server-cloudflare | serverless,edge,workers | Deploy and configure Cloudflare Workers, KV and R2 resources.
supabase | Supabase | npm:@supabase/mcp-server-supabase | database,backend,postgres | Manage Supabase projects, tables, migrations and edge functions.
npm-registry | npm Registry | npm:npm-search-mcp-server | packages,javascript,registry | Search npm packages and read their metadata and versions.
pypi-registry | PyPI | pypi:mcp-pypi | packages,python,registry | Look up Python packages, releases and dependencies on PyPI.
docker-hub | Docker Hub | npm:docker-hub-mcp | containers,images,registry | Search Docker Hub images, tags and repository details.
stack-overflow | Stack Overflow | npm:stackoverflow-mcp | questions,answers,programming | Search Stack Overflow questions and accepted answers.
circleci | CircleCI | npm:@circleci/mcp-server-circleci | ci,pipelines,builds | Read CircleCI pipelines, failed jobs and test results.
gitea | Gitea | npm:gitea-mcp-server | git,repositories,self-hosted | Work with repositories and issues on a Gitea server.
sourcegraph | Sourcegraph | npm:sourcegraph-mcp | code-search,repositories,navigation | Search code across repositories with Sourcegraph.
postman | Postman | npm:@postman/postman-mcp-server | api,testing,collections | Run and manage Postman collections, requests and environments.
openapi-explorer | OpenAPI Explorer | npm:openapi-mcp-server | api,openapi,documentation | Explore and call the operations of an OpenAPI description.
codesandbox | CodeSandbox | npm:codesandbox-mcp | sandbox,prototyping,web | Create and run CodeSandbox projects from code snippets.
replit | Replit | npm:replit-mcp | sandbox,hosting,ide | Create Replit projects and run code in them.
typescript-docs | TypeScript Docs | npm:typescript-docs-mcp | typescript,documentation,reference | Look up TypeScript handbook pages and compiler options.
mdn | MDN Web Docs | npm:mdn-mcp-server | web,documentation,reference | Search MDN for web platform APIs, CSS and HTML references.
context7 | Context7 | npm:@upstash/context7-mcp | documentation,libraries,reference | Fetch current documentation and examples for programming libraries.
deno | Deno | npm:deno-mcp | javascript,runtime,scripts | Run scripts and tasks with the Deno runtime.
rust-docs | Rust Docs | npm:rust-docs-mcp | rust,documentation,crates | Search Rust crate documentation and the standard library.
go-docs | Go Packages | npm:go-docs-mcp | go,documentation,packages | Read Go package documentation from pkg.go.dev.
python-repl | Python REPL | pypi:mcp-python-repl | python,repl,code | Run Python snippets in a local interpreter session.
node-sandbox | Node.js Sandbox | npm:node-code-sandbox-mcp | javascript,sandbox,code | Run JavaScript in an isolated Node.js sandbox.
regex-tester | Regex Tester | npm:regex-mcp | regex,text,testing | Test regular expressions against sample texts.
json-tools | JSON Tools | npm:json-mcp-server | json,formatting,validation | Format, query and validate JSON documents.
eslint | ESLint | npm:@eslint/mcp | linting,javascript,quality | Lint JavaScript and TypeScript files with ESLint.
jenkins | Jenkins | npm:jenkins-mcp | ci,builds,automation | Trigger Jenkins jobs and read their build logs.
travis-ci | Travis CI | npm:travis-ci-mcp | ci,builds,pipelines | Read Travis CI builds and restart failed jobs.
azure-devops | Azure DevOps | npm:@azure-devops/mcp | boards,pipelines,repositories | Work with Azure DevOps boards, repositories and pipelines.
heroku | Heroku | npm:@heroku/mcp-server | hosting,apps,deployments | Manage Heroku apps, dynos, add-ons and releases.
expo | Expo | npm:expo-mcp | mobile,react-native,builds | Start and inspect Expo builds for mobile apps.
firebase | Firebase | npm:firebase-tools-mcp | backend,hosting,google | Manage Firebase projects, Firestore data and hosting.
code-runner | Code Runner | npm:mcp-server-code-runner | code,scripts,languages | Run code snippets in many languages on this computer.
# productivity
google-workspace | Google Workspace | npm:google-workspace-mcp | google,docs,sheets,calendar | Work with Google Docs, Sheets, Slides, Calendar and Gmail.
gmail | Gmail | npm:gmail-mcp-server | email,google,inbox | Search, read, draft and send Gmail messages.
google-calendar | Google Calendar | npm:google-calendar-mcp | calendar,google,events | Read and schedule Google Calendar events.
notion | Notion | url:https://mcp.notion.com/mcp | notes,wiki,databases | Search and edit Notion pages and databases.
todoist | Todoist | npm:todoist-mcp-server | tasks,todo,planning | Create, complete and organise Todoist tasks.
asana | Asana | url:https://mcp.asana.com/sse | tasks,projects,teams | Track Asana tasks, projects and portfolios.
trello | Trello | npm:trello-mcp | boards,cards,kanban | Manage Trello boards, lists and cards.
monday | monday.com | url:https://mcp.monday.com/sse | boards,projects,workflows | Read and update monday.com boards and items.
clickup | ClickUp | npm:clickup-mcp-server | tasks,projects,docs | Manage ClickUp tasks, lists and documents.
airtable | Airtable | npm:airtable-mcp-server | databases,spreadsheets,records | Read and write Airtable bases, tables and records.
evernote | Evernote | npm:evernote-mcp | notes,notebooks,search | Search and create Evernote notes.
obsidian | Obsidian | npm:obsidian-mcp | notes,markdown,vault | Read and write notes of a local Obsidian vault.
microsoft-365 | Microsoft 365 | npm:ms-365-mcp-server | microsoft,office,email,calendar | Work with Outlook mail, calendar, OneDrive and Excel in Microsoft 365.
outlook | Outlook | npm:outlook-mcp | email,calendar,microsoft | Read and send Outlook mail and manage calendar events.
calendly | Calendly | npm:calendly-mcp | scheduling,meetings,calendar | List Calendly event types and scheduled meetings.
things | Things | pypi:things-mcp | tasks,todo,macos | Read and add to-dos in the Things app.
apple-notes | Apple Notes | npm:apple-notes-mcp | notes,macos,apple | Search and create notes in Apple Notes.
coda | Coda | npm:coda-mcp | docs,tables,automation | Read and update Coda docs and tables.
# finance
stripe | Stripe | url:https://mcp.stripe.com | payments,billing,invoices | Look up Stripe customers, payments, invoices and subscriptions.
paypal | PayPal | url:https://mcp.paypal.com/sse | payments,invoices,transactions | Create PayPal invoices and review transactions.
quickbooks | QuickBooks | npm:quickbooks-online-mcp | accounting,invoices,bookkeeping | Read QuickBooks Online accounts, invoices and reports.
xero | Xero | npm:@xeroapi/xero-mcp-server | accounting,invoices,bookkeeping | Work with Xero contacts, invoices and bank transactions.
coinbase | Coinbase | npm:coinbase-mcp | crypto,prices,portfolio | Read cryptocurrency prices and Coinbase market data.
alpha-vantage | Alpha Vantage | npm:alphavantage-mcp | stocks,market-data,prices | Fetch stock quotes, time series and indicators from Alpha Vantage.
yahoo-finance | Yahoo Finance | pypi:yfinance-mcp | stocks,market-data,news | Get stock quotes, history and company news from Yahoo Finance.
square | Square | url:https://mcp.squareup.com/sse | payments,point-of-sale,commerce | Review Square payments, orders and catalog items.
wise | Wise | npm:wise-mcp | transfers,currency,rates | Check Wise exchange rates and transfer quotes.
freshbooks | FreshBooks | npm:freshbooks-mcp | accounting,invoices,time-tracking | Read FreshBooks invoices, expenses and clients.
ynab | YNAB | npm:ynab-mcp | budgeting,accounts,categories | Read YNAB budgets, categories and transactions.
coingecko | CoinGecko | npm:coingecko-mcp | crypto,prices,market-data | Get cryptocurrency prices and market data from CoinGecko.
sec-edgar | SEC EDGAR | pypi:sec-edgar-mcp | filings,companies,regulation | Search SEC EDGAR company filings and financial statements.
# utilities
time | Time | pypi:mcp-server-time | time,timezones,dates | Tell the current time and convert between time zones.
fetch | Fetch | pypi:mcp-server-fetch | web,http,markdown | Fetch a web page and turn it into Markdown.
memory | Memory | npm:@modelcontextprotocol/server-memory | memory,knowledge-graph,notes | Keep facts between conversations in a local knowledge graph.
sequential-thinking | Sequential Thinking | npm:@modelcontextprotocol/server-sequential-thinking | reasoning,planning,steps | Work through problems step by step with revisable thoughts.
everything | Everything | npm:@modelcontextprotocol/server-everything | testing,reference,demo | A reference server that exercises every protocol feature.
calculator | Calculator | npm:calculator-mcp | math,arithmetic,numbers | Evaluate arithmetic expressions precisely.
weather | Weather | npm:weather-mcp | weather,forecast,alerts | Get weather forecasts and alerts for a place.
qr-code | QR Code | npm:qrcode-mcp | qr,images,encoding | Make QR code images from text and links.
unit-converter | Unit Converter | npm:unit-converter-mcp | units,conversion,measurement | Convert between units of length, mass, volume and more.
currency-converter | Currency Converter | npm:currency-mcp | currency,exchange-rates,conversion | Convert amounts between currencies at current rates.
pdf-tools | PDF Tools | npm:pdf-mcp | pdf,documents,text | Extract text and pages from PDF files.
translator | Translator | npm:translate-mcp | translation,languages,text | Translate texts between languages.
uuid-generator | UUID Generator | npm:uuid-mcp | uuid,identifiers,random | Generate UUIDs and random identifiers.
# research
arxiv | arXiv | pypi:arxiv-mcp-server | papers,preprints,science | Search and read arXiv preprints.
pubmed | PubMed | npm:pubmed-mcp | medicine,papers,biology | Search PubMed for biomedical literature.
wikipedia | Wikipedia | npm:wikipedia-mcp | encyclopedia,articles,knowledge | Search and read Wikipedia articles.
semantic-scholar | Semantic Scholar | pypi:semantic-scholar-mcp | papers,citations,authors | Find papers, citations and authors on Semantic Scholar.
google-scholar | Google Scholar | pypi:google-scholar-mcp | papers,citations,academic | Search Google Scholar for academic papers.
zotero | Zotero | pypi:zotero-mcp | references,citations,library | Search and read items of a Zotero library.
openalex | OpenAlex | npm:openalex-mcp | papers,institutions,open-data | Query works, authors and institutions in OpenAlex.
crossref | Crossref | npm:crossref-mcp | doi,metadata,papers | Resolve DOIs and search Crossref metadata.
wolfram-alpha | Wolfram Alpha | npm:wolfram-alpha-mcp | math,science,knowledge | Ask Wolfram Alpha computational and factual questions.
hacker-news | Hacker News | npm:hn-mcp | news,technology,discussions | Read Hacker News stories and comment threads.
deepwiki | DeepWiki | url:https://mcp.deepwiki.com/mcp | repositories,documentation,questions | Ask questions about public code repositories.
perplexity | Perplexity | npm:perplexity-mcp | search,answers,citations | Get researched answers with sources from Perplexity.
# file-management
filesystem | Filesystem | cmd:mcp-filesystem-server | files,folders,local | Read, write and search files in folders you allow.
google-drive | Google Drive | npm:@modelcontextprotocol/server-gdrive | files,google,cloud | Search and read files in Google Drive.
dropbox | Dropbox | npm:dropbox-mcp | files,cloud,sharing | List, read and upload Dropbox files.
onedrive | OneDrive | npm:onedrive-mcp | files,microsoft,cloud | Browse, read and upload files in OneDrive.
box | Box | url:https://mcp.box.com | files,cloud,enterprise | Search and read documents stored in Box.
sharepoint | SharePoint | npm:sharepoint-mcp | files,microsoft,sites | Search SharePoint sites, lists and documents.
desktop-search | Desktop Search | npm:everything-search-mcp | files,search,local | Find files on this computer by name and content.
archive-tools | Archive Tools | npm:archive-mcp | zip,archives,compression | Create and extract zip and tar archives.
file-converter | File Converter | npm:file-convert-mcp | conversion,documents,images | Convert documents and images between formats.
icloud-drive | iCloud Drive | npm:icloud-drive-mcp | files,apple,cloud | Read and organise files in iCloud Drive.
# browser
playwright | Playwright | npm:@playwright/mcp | browser,automation,testing | Drive a real browser: open pages, click, type and take snapshots.
puppeteer | Puppeteer | npm:@modelcontextprotocol/server-puppeteer | browser,automation,screenshots | Automate Chrome with Puppeteer and capture screenshots.
browserbase | Browserbase | npm:@browserbasehq/mcp | browser,cloud,automation | Run browser sessions in the Browserbase cloud.
chrome-devtools | Chrome DevTools | npm:chrome-devtools-mcp | browser,debugging,performance | Inspect pages, network and performance with Chrome DevTools.
browser-use | Browser Use | pypi:browser-use-mcp | browser,agent,automation | Let an agent complete tasks in a browser.
firecrawl | Firecrawl | npm:firecrawl-mcp | scraping,crawling,web | Crawl websites and extract clean content.
browser-history | Browser History | npm:browser-history-mcp | history,browser,local | Search the local browser history.
bookmarks | Bookmarks | npm:bookmarks-mcp | bookmarks,browser,links | Search and organise browser bookmarks.
hyperbrowser | Hyperbrowser | npm:hyperbrowser-mcp | browser,scraping,cloud | Scrape and automate pages with Hyperbrowser sessions.
steel-browser | Steel Browser | npm:steel-mcp | browser,automation,sessions | Control Steel browser sessions for web tasks.
# devops
aws | AWS | pypi:awslabs-aws-api-mcp-server | cloud,aws,infrastructure | Run AWS API operations across services and regions.
kubernetes | Kubernetes | npm:mcp-server-kubernetes | containers,clusters,orchestration | Inspect and manage Kubernetes pods, deployments and logs.
docker | Docker | npm:docker-mcp | containers,images,local | Run and manage local Docker containers and images.
terraform | Terraform | npm:terraform-mcp-server | infrastructure-as-code,providers,modules | Look up Terraform providers and modules, and plan changes.
datadog | Datadog | npm:datadog-mcp | monitoring,metrics,logs | Query Datadog metrics, logs and monitors.
pagerduty | PagerDuty | npm:pagerduty-mcp | incidents,on-call,alerts | Review PagerDuty incidents and on-call schedules.
grafana | Grafana | npm:grafana-mcp | dashboards,metrics,monitoring | Search Grafana dashboards and query data sources.
azure | Azure | npm:@azure/mcp | cloud,microsoft,infrastructure | Manage Azure resources, storage and databases.
google-cloud | Google Cloud | npm:gcloud-mcp | cloud,google,infrastructure | Run Google Cloud commands and inspect projects.
# creative
canva | Canva | url:https://mcp.canva.com/mcp | design,graphics,templates | Create and edit Canva designs from templates.
adobe-express | Adobe Express | npm:adobe-express-mcp | design,graphics,adobe | Make quick graphics and edits with Adobe Express.
blender | Blender | pypi:blender-mcp | 3d,modeling,rendering | Build and render 3D scenes in Blender.
stable-diffusion | Stable Diffusion | npm:stable-diffusion-mcp | images,generation,ai-art | Generate images from text prompts with Stable Diffusion.
dall-e | DALL-E | npm:dalle-mcp | images,generation,ai-art | Generate and edit images with DALL-E.
midjourney | Midjourney | npm:midjourney-mcp | images,generation,ai-art | Create images from prompts with Midjourney.
unsplash | Unsplash | npm:unsplash-mcp | photos,stock,images | Search free high-resolution photos on Unsplash.
pexels | Pexels | npm:pexels-mcp | photos,videos,stock | Find free stock photos and videos on Pexels.
excalidraw | Excalidraw | npm:excalidraw-mcp | diagrams,whiteboard,sketches | Draw hand-drawn style diagrams with Excalidraw.
# communication
slack | Slack | npm:@modelcontextprotocol/server-slack | chat,channels,messages | Read channels, post messages and search Slack.
discord | Discord | npm:discord-mcp | chat,servers,messages | Read and send messages in Discord servers.
microsoft-teams | Microsoft Teams | npm:teams-mcp | chat,meetings,microsoft | Read and post Microsoft Teams chats and channel messages.
zoom | Zoom | npm:zoom-mcp | meetings,video,scheduling | Schedule Zoom meetings and read recordings.
telegram | Telegram | npm:telegram-mcp | chat,messages,bots | Send and read Telegram messages.
whatsapp | WhatsApp | pypi:whatsapp-mcp | chat,messages,contacts | Search and send WhatsApp messages.
twilio | Twilio | npm:@twilio-alpha/mcp | sms,voice,messaging | Send text messages and place calls through Twilio.
intercom | Intercom | url:https://mcp.intercom.com/sse | support,conversations,customers | Search Intercom conversations and customer contacts.
# media
youtube | YouTube | npm:youtube-mcp | videos,google,transcripts | Search YouTube videos and read their transcripts.
spotify | Spotify | npm:spotify-mcp | music,playlists,playback | Search music, control playback and edit Spotify playlists.
apple-music | Apple Music | npm:apple-music-mcp | music,apple,playlists | Search the Apple Music catalogue and control playback.
podcast-index | Podcast Index | npm:podcastindex-mcp | podcasts,episodes,search | Search podcasts and episodes in the Podcast Index.
vimeo | Vimeo | npm:vimeo-mcp | videos,hosting,creators | Browse and manage Vimeo videos.
soundcloud | SoundCloud | npm:soundcloud-mcp | music,audio,tracks | Search SoundCloud tracks and playlists.
twitch | Twitch | npm:twitch-mcp | streaming,games,channels | Look up Twitch streams, channels and clips.
# system
shell | Shell | npm:shell-mcp-server | terminal,commands,local | Run shell commands on this computer after confirmation.
system-monitor | System Monitor | npm:system-monitor-mcp | cpu,memory,processes | Report CPU, memory, disk and process usage.
clipboard | Clipboard | npm:clipboard-mcp | clipboard,text,local | Read and write the system clipboard.
applescript | AppleScript | npm:applescript-mcp | macos,automation,scripts | Automate Mac apps with AppleScript.
notifications | Desktop Notifications | npm:desktop-notify-mcp | notifications,alerts,desktop | Show desktop notifications.
screenshot | Screenshot | npm:screenshot-mcp | screen,capture,images | Capture screenshots of the screen or a window.
homebrew | Homebrew | npm:homebrew-mcp | packages,macos,installer | Search, install and update Homebrew packages.
# crm
hubspot | HubSpot | url:https://mcp.hubspot.com | crm,contacts,deals | Search HubSpot contacts, companies and deals.
salesforce | Salesforce | npm:salesforce-mcp | crm,sales,records | Query and update Salesforce records.
pipedrive | Pipedrive | npm:pipedrive-mcp | crm,deals,pipeline | Review Pipedrive deals, persons and activities.
zoho-crm | Zoho CRM | npm:zoho-crm-mcp | crm,leads,contacts | Work with Zoho CRM leads, contacts and deals.
attio | Attio | url:https://mcp.attio.com/mcp | crm,records,lists | Search and update Attio records and lists.
close-crm | Close | npm:close-crm-mcp | crm,leads,calls | Review Close leads, opportunities and calls.
# ai
huggingface | Hugging Face | url:https://huggingface.co/mcp | models,datasets,spaces | Search Hugging Face models, datasets and Spaces.
openai-tools | OpenAI Tools | npm:openai-mcp | models,completions,embeddings | Call OpenAI models for completions and embeddings.
replicate | Replicate | npm:replicate-mcp | models,inference,images | Run machine learning models hosted on Replicate.
elevenlabs | ElevenLabs | pypi:elevenlabs-mcp | speech,voice,audio | Turn text into speech and transcribe audio with ElevenLabs.
ollama | Ollama | npm:ollama-mcp | local-models,llm,inference | Run local language models through Ollama.
# database
postgres | PostgreSQL | npm:@modelcontextprotocol/server-postgres | sql,database,postgres | Run read-only queries against a PostgreSQL database.
sqlite | SQLite | pypi:mcp-server-sqlite | sql,database,local | Query and change a local SQLite database file.
mongodb | MongoDB | npm:mongodb-mcp-server | nosql,database,documents | Query MongoDB collections and Atlas clusters.
redis | Redis | npm:@modelcontextprotocol/server-redis | cache,key-value,database | Read and write keys in a Redis database.
mysql | MySQL | npm:mysql-mcp-server | sql,database,mysql | Run queries against a MySQL database.
# search
brave-search | Brave Search | npm:@modelcontextprotocol/server-brave-search | search,web,news | Search the web and news with the Brave Search API.
exa | Exa | url:https://mcp.exa.ai/mcp | search,web,research | Search the web with Exa's neural search.
tavily | Tavily | npm:tavily-mcp | search,web,extraction | Search the web and extract page content with Tavily.
duckduckgo | DuckDuckGo | pypi:duckduckgo-mcp-server | search,web,privacy | Search the web privately with DuckDuckGo.
kagi | Kagi | pypi:kagimcp | search,web,summaries | Search the web and summarise pages with Kagi.
# security
virustotal | VirusTotal | npm:virustotal-mcp | malware,scanning,threat-intel | Check files, links and domains against VirusTotal.
shodan | Shodan | npm:shodan-mcp | scanning,devices,threat-intel | Look up internet-facing hosts and services on Shodan.
semgrep | Semgrep | pypi:semgrep-mcp | code-scanning,static-analysis,vulnerabilities | Scan code for security issues with Semgrep rules.
snyk | Snyk | npm:snyk-mcp | dependencies,vulnerabilities,scanning | Find vulnerable dependencies with Snyk.
have-i-been-pwned | Have I Been Pwned | npm:hibp-mcp | breaches,passwords,email | Check whether an email address appears in known data breaches.
# lifestyle
google-maps | Google Maps | npm:@modelcontextprotocol/server-google-maps | maps,places,directions | Find places, directions and travel times with Google Maps.
airbnb | Airbnb | npm:@openbnb/mcp-server-airbnb | travel,lodging,search | Search Airbnb listings for a place and dates.
yelp | Yelp | npm:yelp-mcp | restaurants,reviews,local | Find local businesses and reviews on Yelp.
recipes | Recipes | npm:recipe-mcp | cooking,recipes,meals | Search recipes by dish or ingredients.
eventbrite | Eventbrite | npm:eventbrite-mcp | events,tickets,local | Find events and read ticket details on Eventbrite.
# health
strava | Strava | npm:strava-mcp | fitness,running,cycling | Read Strava activities, routes and training stats.
fitbit | Fitbit | npm:fitbit-mcp | fitness,sleep,heart-rate | Read Fitbit activity, sleep and heart-rate data.
oura | Oura | npm:oura-mcp | sleep,readiness,wellness | Read Oura ring sleep, readiness and activity scores.
# gaming
steam | Steam | npm:steam-mcp | games,library,achievements | Look up Steam games, libraries and achievements.
chess | Chess | npm:chess-mcp | chess,games,analysis | Play and analyse chess positions.
minecraft | Minecraft | npm:minecraft-mcp | games,building,servers | Control a bot on a Minecraft server.
# design
figma | Figma | url:https://mcp.figma.com/mcp | design,prototypes,components | Read Figma files, frames and components for design work.
miro | Miro | url:https://mcp.miro.com | whiteboard,diagrams,collaboration | Read and add items on Miro boards.
# marketing
mailchimp | Mailchimp | npm:mailchimp-mcp | email,campaigns,audiences | Review Mailchimp campaigns, audiences and reports.
google-analytics | Google Analytics | pypi:google-analytics-mcp | analytics,traffic,google | Run Google Analytics reports on site traffic.
# ecommerce
shopify | Shopify | npm:@shopify/dev-mcp | store,products,orders | Work with Shopify products, orders and store settings.
# storage
aws-s3 | Amazon S3 | npm:s3-mcp-server | buckets,objects,aws | List buckets and read or upload S3 objects.
# social
reddit | Reddit | pypi:reddit-mcp | forums,posts,comments | Read Reddit posts and comment threads.
# infrastructure
digitalocean | DigitalOcean | url:https://mcp.digitalocean.com/mcp | cloud,droplets,apps | Manage DigitalOcean droplets, apps and databases.
# iot
home-assistant | Home Assistant | pypi:home-assistant-mcp | smart-home,devices,automation | Control Home Assistant devices and automations.
`;

const TIER_1 = new Set([
  'github', 'gitlab', 'git', 'jira', 'linear', 'sentry', 'vercel', 'supabase', 'google-workspace', 'gmail',
  'google-calendar', 'notion', 'microsoft-365', 'stripe', 'time', 'fetch', 'memory', 'sequential-thinking',
  'filesystem', 'google-drive', 'dropbox', 'playwright', 'aws', 'slack', 'hubspot', 'salesforce', 'postgres',
  'brave-search', 'figma',
]);
const TIER_2 = new Set([
  'bitbucket', 'netlify', 'cloudflare-workers', 'context7', 'azure-devops', 'heroku', 'todoist', 'asana',
  'airtable', 'obsidian', 'outlook', 'paypal', 'onedrive', 'puppeteer', 'chrome-devtools', 'kubernetes',
  'docker', 'azure',
]);

/** Servers published by the service's own maker. */
const OFFICIAL = new Set([
  'github', 'jira', 'linear', 'sentry', 'vercel', 'cloudflare-workers', 'supabase', 'notion', 'asana', 'monday',
  'stripe', 'paypal', 'square', 'xero', 'box', 'playwright', 'chrome-devtools', 'aws', 'azure', 'canva',
  'intercom', 'twilio', 'hubspot', 'huggingface', 'mongodb', 'exa', 'figma', 'miro', 'shopify', 'digitalocean',
]);

const SYSTEM_DEPENDENCIES = { git: ['git'] };

const GOOGLE = {
  authUrl: 'https://accounts.google.com/o/oauth2/v2/auth',
  tokenUrl: 'https://oauth2.googleapis.com/token',
  extraAuthParams: { access_type: 'offline', prompt: 'consent' },
};
const MICROSOFT = {
  authUrl: 'https://login.microsoftonline.com/common/oauth2/v2.0/authorize',
  tokenUrl: 'https://login.microsoftonline.com/common/oauth2/v2.0/token',
};
const ATLASSIAN = {
  authUrl: 'https://auth.atlassian.com/authorize',
  tokenUrl: 'https://auth.atlassian.com/oauth/token',
  extraAuthParams: { audience: 'api.atlassian.com', prompt: 'consent' },
};
const gscope = (...names) => names.map((name) => 'https://www.googleapis.com/auth/' + name);

/**
 * The OAuth 2 providers: endpoints, scopes and extra authorisation parameters.
 * `publicClient` marks an application without a client secret; `basic` the
 * token endpoint that takes the client credentials by HTTP basic authentication.
 */
const OAUTH = {
  github: { authUrl: 'https://github.com/login/oauth/authorize', tokenUrl: 'https://github.com/login/oauth/access_token', scopes: ['repo', 'read:org', 'read:user'] },
  gitlab: { authUrl: 'https://gitlab.com/oauth/authorize', tokenUrl: 'https://gitlab.com/oauth/token', scopes: ['api', 'read_user'] },
  jira: { ...ATLASSIAN, scopes: ['read:jira-work', 'write:jira-work', 'read:jira-user', 'offline_access'] },
  linear: { authUrl: 'https://linear.app/oauth/authorize', tokenUrl: 'https://api.linear.app/oauth/token', scopes: ['read', 'write'] },
  sentry: { authUrl: 'https://sentry.io/oauth/authorize/', tokenUrl: 'https://sentry.io/oauth/token/', scopes: ['project:read', 'event:read', 'org:read'] },
  vercel: { authUrl: 'https://vercel.com/oauth/authorize', tokenUrl: 'https://api.vercel.com/v2/oauth/access_token', scopes: [] },
  supabase: { authUrl: 'https://api.supabase.com/v1/oauth/authorize', tokenUrl: 'https://api.supabase.com/v1/oauth/token', scopes: [] },
  'azure-devops': { ...MICROSOFT, scopes: ['499b84ac-1321-427f-aa17-267ca6975798/.default', 'offline_access'] },
  heroku: { authUrl: 'https://id.heroku.com/oauth/authorize', tokenUrl: 'https://id.heroku.com/oauth/token', scopes: ['global'] },
  'google-workspace': { ...GOOGLE, scopes: gscope('drive', 'documents', 'spreadsheets', 'calendar', 'gmail.modify') },
  gmail: { ...GOOGLE, scopes: gscope('gmail.modify') },
  'google-calendar': { ...GOOGLE, scopes: gscope('calendar') },
  notion: { authUrl: 'https://api.notion.com/v1/oauth/authorize', tokenUrl: 'https://api.notion.com/v1/oauth/token', scopes: [], extraAuthParams: { owner: 'user' }, basic: true },
  todoist: { authUrl: 'https://todoist.com/oauth/authorize', tokenUrl: 'https://todoist.com/oauth/access_token', scopes: ['data:read_write'] },
  asana: { authUrl: 'https://app.asana.com/-/oauth_authorize', tokenUrl: 'https://app.asana.com/-/oauth_token', scopes: ['default'] },
  monday: { authUrl: 'https://auth.monday.com/oauth2/authorize', tokenUrl: 'https://auth.monday.com/oauth2/token', scopes: ['boards:read', 'boards:write'] },
  airtable: { authUrl: 'https://airtable.com/oauth2/v1/authorize', tokenUrl: 'https://airtable.com/oauth2/v1/token', scopes: ['data.records:read', 'data.records:write', 'schema.bases:read'], publicClient: true },
  'microsoft-365': { ...MICROSOFT, scopes: ['Mail.ReadWrite', 'Calendars.ReadWrite', 'Files.ReadWrite', 'offline_access'] },
  outlook: { ...MICROSOFT, scopes: ['Mail.ReadWrite', 'Mail.Send', 'Calendars.ReadWrite', 'offline_access'] },
  stripe: { authUrl: 'https://connect.stripe.com/oauth/authorize', tokenUrl: 'https://connect.stripe.com/oauth/token', scopes: ['read_write'] },
  paypal: { authUrl: 'https://www.paypal.com/signin/authorize', tokenUrl: 'https://api-m.paypal.com/v1/oauth2/token', scopes: ['openid', 'email'] },
  quickbooks: { authUrl: 'https://appcenter.intuit.com/connect/oauth2', tokenUrl: 'https://oauth.platform.intuit.com/oauth2/v1/tokens/bearer', scopes: ['com.intuit.quickbooks.accounting'] },
  xero: { authUrl: 'https://login.xero.com/identity/connect/authorize', tokenUrl: 'https://identity.xero.com/connect/token', scopes: ['offline_access', 'accounting.transactions', 'accounting.contacts'] },
  square: { authUrl: 'https://connect.squareup.com/oauth2/authorize', tokenUrl: 'https://connect.squareup.com/oauth2/token', scopes: ['PAYMENTS_READ', 'ORDERS_READ', 'ITEMS_READ'] },
  'google-drive': { ...GOOGLE, scopes: gscope('drive.readonly') },
  dropbox: { authUrl: 'https://www.dropbox.com/oauth2/authorize', tokenUrl: 'https://api.dropboxapi.com/oauth2/token', scopes: ['files.metadata.read', 'files.content.read', 'files.content.write'], extraAuthParams: { token_access_type: 'offline' } },
  onedrive: { ...MICROSOFT, scopes: ['Files.ReadWrite', 'offline_access'] },
  box: { authUrl: 'https://account.box.com/api/oauth2/authorize', tokenUrl: 'https://api.box.com/oauth2/token', scopes: [] },
  azure: { ...MICROSOFT, scopes: ['https://management.azure.com/.default', 'offline_access'] },
  'google-cloud': { ...GOOGLE, scopes: gscope('cloud-platform') },
  canva: { authUrl: 'https://www.canva.com/api/oauth/authorize', tokenUrl: 'https://api.canva.com/rest/v1/oauth/token', scopes: ['design:content:read', 'design:content:write'], publicClient: true },
  slack: { authUrl: 'https://slack.com/oauth/v2/authorize', tokenUrl: 'https://slack.com/api/oauth.v2.access', scopes: [], extraAuthParams: { user_scope: 'channels:history,channels:read,chat:write,search:read,users:read' } },
  discord: { authUrl: 'https://discord.com/oauth2/authorize', tokenUrl: 'https://discord.com/api/oauth2/token', scopes: ['identify', 'guilds', 'messages.read'] },
  'microsoft-teams': { ...MICROSOFT, scopes: ['Chat.ReadWrite', 'ChannelMessage.Send', 'Team.ReadBasic.All', 'offline_access'] },
  zoom: { authUrl: 'https://zoom.us/oauth/authorize', tokenUrl: 'https://zoom.us/oauth/token', scopes: ['meeting:read', 'meeting:write', 'recording:read'] },
  intercom: { authUrl: 'https://app.intercom.com/oauth', tokenUrl: 'https://api.intercom.io/auth/eagle/token', scopes: [] },
  youtube: { ...GOOGLE, scopes: gscope('youtube.readonly') },
  spotify: { authUrl: 'https://accounts.spotify.com/authorize', tokenUrl: 'https://accounts.spotify.com/api/token', scopes: ['user-read-playback-state', 'user-modify-playback-state', 'playlist-modify-private'] },
  hubspot: { authUrl: 'https://app.hubspot.com/oauth/authorize', tokenUrl: 'https://api.hubapi.com/oauth/v1/token', scopes: ['crm.objects.contacts.read', 'crm.objects.deals.read', 'oauth'] },
  salesforce: { authUrl: 'https://login.salesforce.com/services/oauth2/authorize', tokenUrl: 'https://login.salesforce.com/services/oauth2/token', scopes: ['api', 'refresh_token'] },
  attio: { authUrl: 'https://app.attio.com/authorize', tokenUrl: 'https://app.attio.com/oauth/token', scopes: [] },
  huggingface: { authUrl: 'https://huggingface.co/oauth/authorize', tokenUrl: 'https://huggingface.co/oauth/token', scopes: ['openid', 'profile', 'read-repos'] },
  strava: { authUrl: 'https://www.strava.com/oauth/authorize', tokenUrl: 'https://www.strava.com/oauth/token', scopes: ['read', 'activity:read_all'] },
  fitbit: { authUrl: 'https://www.fitbit.com/oauth2/authorize', tokenUrl: 'https://api.fitbit.com/oauth2/token', scopes: ['activity', 'sleep', 'heartrate'] },
  figma: { authUrl: 'https://www.figma.com/oauth', tokenUrl: 'https://api.figma.com/v1/oauth/token', scopes: ['file_content:read'] },
  miro: { authUrl: 'https://miro.com/oauth/authorize', tokenUrl: 'https://api.miro.com/v1/oauth/token', scopes: ['boards:read', 'boards:write'] },
  mailchimp: { authUrl: 'https://login.mailchimp.com/oauth2/authorize', tokenUrl: 'https://login.mailchimp.com/oauth2/token', scopes: [] },
  'google-analytics': { ...GOOGLE, scopes: gscope('analytics.readonly') },
  shopify: { authUrl: 'https://accounts.shopify.com/oauth/authorize', tokenUrl: 'https://accounts.shopify.com/oauth/token', scopes: ['read_products', 'read_orders'] },
  digitalocean: { authUrl: 'https://cloud.digitalocean.com/v1/oauth/authorize', tokenUrl: 'https://cloud.digitalocean.com/v1/oauth/token', scopes: ['read', 'write'] },
};

/**
 * The key-based providers. `credentials`: the service's key and secret ride
 * in the client id and secret fields (its authorisation page hands out a
 * token the same way an OAuth flow would).
 */
const API_KEY = {
  trello: { authUrl: 'https://trello.com/1/authorize', tokenUrl: 'https://trello.com/1/OAuthGetAccessToken', scopes: ['read', 'write'], credentials: true },
  twilio: { scopes: [], credentials: true },
  'home-assistant': { scopes: [] },
};

/** Environment variables of servers that read a key or token from the vault. */
const VAULT_ENV = {
  trello: [['TRELLO_API_KEY', 'vault:trello_api_key'], ['TRELLO_TOKEN', 'vault:trello_token']],
  twilio: [['TWILIO_ACCOUNT_SID', 'vault:twilio_account_sid'], ['TWILIO_AUTH_TOKEN', 'vault:twilio_auth_token']],
  'home-assistant': [['HA_URL', 'vault:home_assistant_url'], ['HA_TOKEN', 'vault:home_assistant_token']],
  'brave-search': [['BRAVE_API_KEY', 'vault:brave_api_key']],
  'alpha-vantage': [['ALPHA_VANTAGE_API_KEY', 'vault:alpha_vantage_api_key']],
  tavily: [['TAVILY_API_KEY', 'vault:tavily_api_key']],
  firecrawl: [['FIRECRAWL_API_KEY', 'vault:firecrawl_api_key']],
  postgres: [['DATABASE_URL', 'vault:postgres_database_url']],
};

/** Servers that also take the application's own client id and secret at start. */
const CLIENT_ENV = { zoom: ['ZOOM_CLIENT_ID', 'ZOOM_CLIENT_SECRET'] };

function envPrefix(id) {
  return id.toUpperCase().replace(/-/g, '_');
}

function authOf(id) {
  const oauth = OAUTH[id];
  if (oauth) {
    const auth = { authType: 'oauth2', scopes: oauth.scopes, authUrl: oauth.authUrl, tokenUrl: oauth.tokenUrl, clientId: '' };
    if (!oauth.publicClient) auth.clientSecret = '';
    auth.redirectUri = REDIRECT_URI;
    if (oauth.extraAuthParams) auth.extraAuthParams = oauth.extraAuthParams;
    if (oauth.basic) auth.tokenAuthMethod = 'client_secret_basic';
    return auth;
  }
  const key = API_KEY[id];
  if (key) {
    const auth = { authType: 'apiKey', scopes: key.scopes };
    if (key.authUrl) Object.assign(auth, { authUrl: key.authUrl, tokenUrl: key.tokenUrl });
    if (key.credentials) Object.assign(auth, { clientId: '', clientSecret: '', redirectUri: REDIRECT_URI });
    return auth;
  }
  return { authType: 'none', scopes: [] };
}

function envMappingsOf(id, auth, transport) {
  const mappings = (VAULT_ENV[id] ?? []).map(([envVar, source]) => ({ envVar, source }));
  if (auth.authType === 'oauth2' && transport === 'stdio') {
    mappings.push({ envVar: envPrefix(id) + '_ACCESS_TOKEN', source: 'access_token' });
    mappings.push({ envVar: envPrefix(id) + '_REFRESH_TOKEN', source: 'refresh_token' });
  }
  const client = CLIENT_ENV[id];
  if (client) {
    mappings.push({ envVar: client[0], source: auth.clientId });
    mappings.push({ envVar: client[1], source: auth.clientSecret });
  }
  return mappings;
}

const SOURCE_FIELDS = { npm: 'npmPackage', pypi: 'pypiPackage', cmd: 'command', url: 'mcpUrl' };

/** The records of the table, in its order. */
export function buildCatalog(table = TABLE) {
  const records = [];
  let category = '';
  for (const raw of table.split('\n')) {
    const line = raw.trim();
    if (line === '') continue;
    if (line.startsWith('#')) {
      category = line.slice(1).trim();
      continue;
    }
    const [providerId, displayName, source, tags, description, ...rest] = line.split(' | ').map((f) => f.trim());
    if (rest.length > 0 || description === undefined) throw new Error(`malformed line: ${line}`);
    const colon = source.indexOf(':');
    const kind = source.slice(0, colon);
    if (!SOURCE_FIELDS[kind]) throw new Error(`${providerId}: unknown source ${source}`);
    const transport = kind === 'url' ? 'remote_http' : 'stdio';
    const slug = providerId.replace(/-/g, '');
    const auth = authOf(providerId);
    records.push({
      providerId,
      displayName,
      description,
      category,
      iconSlug: slug,
      iconFile: slug + '.png',
      auth,
      transport,
      [SOURCE_FIELDS[kind]]: source.slice(colon + 1),
      envMappings: envMappingsOf(providerId, auth, transport),
      tier: TIER_1.has(providerId) ? 1 : TIER_2.has(providerId) ? 2 : 3,
      isOfficial: OFFICIAL.has(providerId),
      tags: tags.split(','),
      systemDependencies: SYSTEM_DEPENDENCIES[providerId] ?? [],
    });
  }
  check(records);
  return records;
}

/** The catalogue's own rules, checked on every run. */
function check(records) {
  const ids = new Set(records.map((r) => r.providerId));
  if (ids.size !== records.length) throw new Error('duplicate providerId');
  for (const r of records) {
    if (!/^[a-z0-9]+(-[a-z0-9]+)*$/.test(r.providerId)) throw new Error(`${r.providerId}: not lower case with hyphens`);
    if (r.description.length > 99) throw new Error(`${r.providerId}: description longer than 99 characters`);
    if (r.tags.some((tag) => tag !== tag.toLowerCase())) throw new Error(`${r.providerId}: tags must be lower case`);
  }
  for (const set of [TIER_1, TIER_2, OFFICIAL, new Set(Object.keys(OAUTH)), new Set(Object.keys(API_KEY))]) {
    for (const id of set) if (!ids.has(id)) throw new Error(`${id} is not in the table`);
  }
}

/** The compiled module's text. */
export function dataModule(records) {
  return (
    '// Generated by scripts/provider-catalog.mjs from its table; do not edit by hand.\n' +
    "import { ProviderRecord } from './provider-catalog';\n\n" +
    'export const PROVIDER_CATALOG: readonly ProviderRecord[] = [\n' +
    records.map((record) => '  ' + JSON.stringify(record) + ',\n').join('') +
    '];\n'
  );
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const records = buildCatalog();
  writeFileSync(DATA_FILE, dataModule(records));
  writeFileSync(JSON_FILE, JSON.stringify(records, null, 2) + '\n');
  console.log(`provider catalogue: ${records.length} records`);
}
