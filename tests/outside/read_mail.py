# Reads one delivered message with Python's own e-mail parser and prints
# what the mail tests compare, one item a line (tab-separated):
#   subject <text>, to <name> <address>, header <name>, attachment <file name> <saved copy>
import email
import email.policy
import os
import sys

with open(sys.argv[1], 'rb') as f:
    message = email.message_from_binary_file(f, policy=email.policy.default)
out = sys.argv[2]
sys.stdout.reconfigure(encoding='utf-8')
print('subject\t' + str(message['subject']))
for address in message['to'].addresses:
    print('to\t' + address.display_name + '\t' + address.addr_spec)
for name in message.keys():
    print('header\t' + name)
for i, part in enumerate(message.iter_attachments()):
    path = os.path.join(out, 'attachment%d' % i)
    with open(path, 'wb') as f:
        f.write(part.get_payload(decode=True))
    print('attachment\t' + part.get_filename() + '\t' + path)
