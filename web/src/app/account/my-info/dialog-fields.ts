/** The inputs of the identity dialog, by mode, in the order they show. */

export interface DialogField {
  name: string;
  label: string;
  kind: 'text' | 'select' | 'date' | 'textarea';
  placeholder?: string;
  optional?: boolean;
  maxLength?: number;
  /** Number-like: hidden until the eye button shows it. */
  masked?: boolean;
  options?: readonly { value: string; label: string }[];
  /** Shown only while another input has this value. */
  when?: { name: string; value: string };
}

const opts = (...pairs: [string, string][]) => pairs.map(([value, label]) => ({ value, label }));

export const DIALOG_FIELDS: Readonly<Record<string, readonly DialogField[]>> = {
  text: [
    { name: 'key', label: 'Name', kind: 'text', placeholder: 'e.g. LinkedIn, Job Preferences, Notes' },
    { name: 'value', label: 'Value', kind: 'textarea', placeholder: 'Enter any text — preferences, notes, URLs...' },
  ],
  file: [{ name: 'key', label: 'Name', kind: 'text', placeholder: 'e.g. Resume, Cover Letter, Portfolio' }],
  date_of_birth: [{ name: 'date', label: 'Date of Birth', kind: 'date' }],
  card: [
    { name: 'label', label: 'Card Label', kind: 'text', optional: true, placeholder: 'e.g. Visa, Chase Sapphire, Amex' },
    { name: 'name_on_card', label: 'Name on Card', kind: 'text', placeholder: 'John Doe' },
    { name: 'number', label: 'Card Number', kind: 'text', placeholder: '1234 5678 9012 3456', maxLength: 19, masked: true },
    { name: 'expiry', label: 'Expiry', kind: 'text', placeholder: 'MM/YY', maxLength: 5 },
    { name: 'cvv', label: 'CVV', kind: 'text', placeholder: '•••', maxLength: 4, masked: true },
  ],
  government_id: [
    {
      name: 'id_type',
      label: 'ID Type',
      kind: 'select',
      options: opts(
        ['drivers_license', "Driver's License"],
        ['passport', 'Passport'],
        ['state_id', 'State ID'],
        ['ssn', 'SSN (Social Security Number)'],
        ['itin', 'ITIN'],
        ['other', 'Other Government ID'],
      ),
    },
    { name: 'number', label: 'ID Number', kind: 'text', placeholder: 'ID number', masked: true },
    { name: 'issuing_state', label: 'Issuing State / Country', kind: 'text', placeholder: 'e.g. CA, US' },
    { name: 'expiry', label: 'Expiry Date', kind: 'date', optional: true },
  ],
  bank_account: [
    { name: 'label', label: 'Label', kind: 'text', optional: true, placeholder: 'e.g. Chase Checking, Savings' },
    { name: 'bank_name', label: 'Bank Name', kind: 'text', placeholder: 'e.g. Chase, Wells Fargo' },
    {
      name: 'account_type',
      label: 'Account Type',
      kind: 'select',
      options: opts(['checking', 'Checking'], ['savings', 'Savings'], ['business', 'Business']),
    },
    { name: 'routing', label: 'Routing Number', kind: 'text', placeholder: '9-digit routing number', maxLength: 9, masked: true },
    { name: 'account', label: 'Account Number', kind: 'text', placeholder: 'Account number', masked: true },
  ],
  social_profile: [
    {
      name: 'platform',
      label: 'Platform',
      kind: 'select',
      options: opts(
        ['linkedin', 'LinkedIn'],
        ['github', 'GitHub'],
        ['twitter', 'Twitter / X'],
        ['portfolio', 'Portfolio'],
        ['website', 'Personal Website'],
        ['other', 'Other'],
      ),
    },
    { name: 'platform_name', label: 'Platform Name', kind: 'text', placeholder: 'e.g. Behance, Dribbble', when: { name: 'platform', value: 'other' } },
    { name: 'url', label: 'URL', kind: 'text', placeholder: 'https://www.linkedin.com/in/your-name' },
  ],
  insurance: [
    {
      name: 'insurance_type',
      label: 'Insurance Type',
      kind: 'select',
      options: opts(
        ['health', 'Health'],
        ['auto', 'Auto'],
        ['home', 'Home / Renters'],
        ['life', 'Life'],
        ['dental', 'Dental'],
        ['vision', 'Vision'],
        ['other', 'Other'],
      ),
    },
    { name: 'provider', label: 'Provider / Company', kind: 'text', placeholder: 'e.g. Aetna, State Farm, GEICO' },
    { name: 'policy_number', label: 'Policy Number', kind: 'text', placeholder: 'Policy number', masked: true },
    { name: 'member_id', label: 'Member / Group ID', kind: 'text', optional: true, placeholder: 'Member or group ID' },
  ],
  vehicle: [
    { name: 'year', label: 'Year', kind: 'text', placeholder: '2023', maxLength: 4 },
    { name: 'make', label: 'Make', kind: 'text', placeholder: 'Toyota' },
    { name: 'model', label: 'Model', kind: 'text', placeholder: 'Camry' },
    { name: 'plate', label: 'License Plate', kind: 'text', placeholder: 'ABC 1234' },
    { name: 'state', label: 'State / Province', kind: 'text', placeholder: 'CA', maxLength: 3 },
    { name: 'vin', label: 'VIN', kind: 'text', optional: true, placeholder: '17-character VIN', maxLength: 17 },
  ],
};

export const DIALOG_HINTS: Readonly<Record<string, string>> = {
  file: 'File is stored locally on this device, not in the vault.',
  date_of_birth: 'Encrypted in vault. Used to fill age verification and application forms.',
  card: 'Card details are encrypted in vault. CVV is never shown in the UI after saving.',
  government_id: 'Encrypted in vault. Number is never shown after saving.',
  bank_account: 'Encrypted in vault. Account number is never shown after saving.',
};

/** The profile's edit fields, with their placeholders. */
export const PROFILE_INPUTS: readonly { name: string; label: string; placeholder: string; type?: string }[] = [
  { name: 'first_name', label: 'First Name', placeholder: 'John' },
  { name: 'last_name', label: 'Last Name', placeholder: 'Doe' },
  { name: 'email', label: 'Email', placeholder: 'john.doe@example.com', type: 'email' },
  { name: 'phone', label: 'Phone', placeholder: '+1 (555) 123-4567' },
  { name: 'street_address', label: 'Street Address', placeholder: '123 Main St, Apt 4B' },
  { name: 'city', label: 'City', placeholder: 'New York' },
  { name: 'state', label: 'State / Province', placeholder: 'NY' },
  { name: 'zip_code', label: 'ZIP / Postal Code', placeholder: '10001' },
  { name: 'country', label: 'Country', placeholder: 'United States' },
];
